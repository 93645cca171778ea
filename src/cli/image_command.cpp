/*
 * Runs the image command. It resolves a readable disk and lets disk_copy::checked vet the output
 * and map paths before anything is written. It then drives the imaging loop with a progress line
 * and stopping on a signal, and finally prints the figures. refusal_text turns a refusal into the
 * command's message. imaging_progress works out a rate between successive callbacks. report
 * chooses the exit status from the final figures and the way the run ended.
 */
#include "cli/commands.h"
#include "cli/disk_argument.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/stop_on_signal.h"
#include "disk/disk_copy.h"
#include "disk/format_size.h"

#include <QElapsedTimer>
#include <QJsonObject>

namespace {

// A refusal in the command's words.
QString refusal_text(const imaging_refusal& r)
{
    // These kinds have no wording here and fall through to the refusal's own detail text.
    switch (r.kind) {
    case imaging_refusal::none:
    case imaging_refusal::cannot_open_disk:
    case imaging_refusal::map_unreadable:
        break;
    case imaging_refusal::is_the_disk:
        return QStringLiteral("%1 is %2, the disk being imaged").arg(r.file, r.other);
    case imaging_refusal::lies_on_the_disk:
        return QStringLiteral("%1 lies on %2, the disk being imaged").arg(r.file, r.other);
    case imaging_refusal::map_of_another_disk:
        return QStringLiteral("the map %1 is not one of a disk of %2 bytes; name another with --map")
            .arg(r.file)
            .arg(r.size);
    case imaging_refusal::map_without_image:
        return QStringLiteral("the map %1 does not fit %2, which is not an image of %3 bytes")
            .arg(r.file, r.other)
            .arg(r.size);
    case imaging_refusal::output_without_map:
        return QStringLiteral("%1 exists and has no map %2 to go on from; add --force to write over it")
            .arg(r.file, r.other);
    }
    return r.detail;
}

void say_when_short_of_room(const QString& output, const std::optional<room_shortage>& shortage)
{
    if (shortage)
        warn(QStringLiteral("only %1 free where %2 goes; the image may need up to %3 more (less where the "
                            "disk reads zeros)")
                 .arg(format_size(shortage->room), output, format_size(shortage->needed)));
}

// The progress line's counts: what is rescued, the bad areas, the rate
// since the last report and the time since the last good read.
class imaging_progress {
public:
    // rescued_before is what earlier runs had already rescued. The progress fraction counts only
    // this run's work, measured against what still remained when the run began.
    imaging_progress(bool wanted, uint64_t rescued_before) : line_(wanted), before_(rescued_before), last_(rescued_before)
    {
        clock_.start();
    }

    void show(const imaging_figures& f)
    {
        const int64_t now = clock_.elapsed();
        // The rate is the bytes rescued since the previous call, scaled to a second. For example,
        // 8 MiB more after 500 ms gives 16 MiB/s. The min keeps a count that went down from
        // wrapping around. A second call within the same millisecond reports 0 instead of dividing
        // by zero.
        const uint64_t rate = now > at_ ? (f.rescued - std::min(f.rescued, last_)) * 1000 / uint64_t(now - at_) : 0;
        at_ = now;
        last_ = f.rescued;
        line_.show(QStringLiteral("imaging"), f.rescued - std::min(f.rescued, before_), f.size - before_,
                   QStringLiteral("rescued %1, bad areas %2 (%3), now %4/s, last good read %5 ago")
                       .arg(format_size(f.rescued))
                       .arg(f.bad_areas)
                       .arg(format_size(f.bad_bytes), format_size(rate),
                            duration_text(uint64_t(f.since_good_read_ms / 1000))));
    }

private:
    progress_line line_;
    QElapsedTimer clock_;
    uint64_t before_;
    uint64_t last_;
    int64_t at_ = 0;
};

int report(const imaging_end& end, const imaging_figures& f, uint32_t sector, double seconds, bool json,
           const QString& output, const QString& map)
{
    // Bad bytes are rounded up to whole sectors. For example, 1000 bad bytes with 512-byte sectors
    // counts as 2 bad sectors.
    const uint64_t bad_sectors = (f.bad_bytes + sector - 1) / sector;
    if (json)
        print_json(QJsonDocument(QJsonObject{{"rescued", qint64(f.rescued)},
                                             {"bad_sectors", qint64(bad_sectors)},
                                             {"passes", int(end.retry_passes)},
                                             {"elapsed", seconds}}));
    else
        print_line(QStringLiteral("rescued %1 of %2 bytes (%3) into %4; %5 bad sectors in %6 areas; %7 retry "
                                  "passes; %8 s; map %9")
                       .arg(f.rescued)
                       .arg(f.size)
                       .arg(format_size(f.rescued), output)
                       .arg(bad_sectors)
                       .arg(f.bad_areas)
                       .arg(end.retry_passes)
                       .arg(seconds, 0, 'f', 1)
                       .arg(map));
    // The figures are printed first, so they appear even when the run failed or was stopped. An
    // error outranks a stop, and a stop outranks a partial result.
    if (!end.error.empty())
        return fail(QString::fromStdString(end.error));
    if (end.stopped)
        return fail(QStringLiteral("stopped; the same command goes on where it stopped"));
    // The status is exit_partly when any sector is bad or the rescued count falls short of the
    // disk's size.
    return bad_sectors || f.rescued < f.size ? exit_partly : exit_ok;
}

} // namespace

int command_image(const arguments& args)
{
    if (args.positional.size() != 2)
        return fail(QStringLiteral("image takes a DISK and an OUTPUT file"), exit_usage);
    bool is_number = true;
    // An empty or absent --passes means 0. is_number starts true so that this case passes the
    // check below; text such as "abc" fails toUInt and is a usage error.
    const unsigned passes = args.value("--passes").isEmpty() ? 0 : args.value("--passes").toUInt(&is_number);
    if (!is_number)
        return fail(QStringLiteral("--passes takes a number of retry passes"), exit_usage);
    QString error;
    const drive_item_s* drive = find_readable_disk(args.positional[0], error);
    if (!drive)
        return fail(error);
    const QString& output = args.positional[1];
    // By default the map sits beside the output: disk.img gets disk.img.map.
    const QString map = args.value("--map").isEmpty() ? output + QStringLiteral(".map") : args.value("--map");
    imaging_refusal refusal;
    const std::unique_ptr<disk_copy> copy = disk_copy::checked(drive->path, output, map, args.has("--force"), refusal);
    if (!copy)
        return fail(refusal.kind == imaging_refusal::cannot_open_disk
                        ? refusal.detail
                        : refusal_text(refusal) + QStringLiteral("; nothing written"));
    // A shortage of room only produces a warning; imaging still goes ahead.
    say_when_short_of_room(output, copy->short_of_room());
    if (const std::string why = copy->begin(); !why.empty())
        return fail(QString::fromStdString(why));

    disk_imaging& imaging = copy->imaging();
    QElapsedTimer clock;
    clock.start();
    platform::job_control control;
    imaging_end end;
    {
        // The starting count is read before the run, so a resumed image measures progress from
        // where it already stands.
        imaging_progress progress(!args.has("--quiet"), imaging.figures().rescued);
        stop_on_signal stopping(control);
        end = imaging.run(passes, control, [&](const imaging_figures& f) { progress.show(f); });
    }
    return report(end, imaging.figures(), copy->sector_size(), double(clock.elapsed()) / 1000.0,
                  args.has("--json"), output, map);
}
