#include "cli/commands.h"
#include "cli/disk_argument.h"
#include "cli/image_target.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/stop_on_signal.h"
#include "disk/disk_imaging.h"
#include "disk/format_size.h"
#include "platform/device.h"
#include "platform/open_bytes.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>

#include <sys/stat.h>

namespace {

// What the copy goes on from: the blocks of a map that fits the disk and
// the image, or a disk not yet tried; or why neither.
struct start_point {
    std::optional<rescue_blocks> blocks;
    bool fresh = false; // the image is written from scratch
    QString refusal;
    platform::ddrescue_position position{}; // where the map's rescue stood
};

start_point where_to_start(const QString& output, const QString& map, uint64_t size, bool force)
{
    if (QFileInfo::exists(map)) {
        const platform::ddrescue_map_reading reading = platform::read_ddrescue_map(map.toStdString());
        if (!reading.error.empty())
            return {std::nullopt, false, QString::fromStdString(reading.error)};
        std::optional<rescue_blocks> blocks = rescue_blocks::of_map(reading.blocks, size);
        if (!blocks)
            return {std::nullopt, false,
                    QStringLiteral("the map %1 is not one of a disk of %2 bytes; name another with --map")
                        .arg(map)
                        .arg(size)};
        const QFileInfo image(output);
        if (!image.isFile() || uint64_t(image.size()) != size)
            return {std::nullopt, false,
                    QStringLiteral("the map %1 does not fit %2, which is not an image of %3 bytes")
                        .arg(map, output)
                        .arg(size)};
        return {std::move(blocks), false, {}, reading.position};
    }
    if (QFileInfo::exists(output) && !force)
        return {std::nullopt, false,
                QStringLiteral("%1 exists and has no map %2 to go on from; add --force to write over it")
                    .arg(output, map)};
    return {rescue_blocks(size), true, {}};
}

// Bytes already in the image file, which a copy going on needs no room for.
uint64_t bytes_held(const QString& file)
{
    struct stat st {};
    return stat(QFile::encodeName(file).constData(), &st) == 0 ? uint64_t(st.st_blocks) * 512 : 0;
}

void say_when_short_of_room(const QString& output, uint64_t size, bool fresh)
{
    const uint64_t needed = fresh ? size : size - std::min(size, bytes_held(output));
    const std::optional<uint64_t> room = free_bytes_at(output);
    if (room && *room < needed)
        warn(QStringLiteral("only %1 free where %2 goes; the image may need up to %3 more (less where the "
                            "disk reads zeros)")
                 .arg(format_size(*room), output, format_size(needed)));
}

// The progress line's counts: what is rescued, the bad areas, the rate
// since the last report and the time since the last good read.
class imaging_progress {
public:
    imaging_progress(bool wanted, uint64_t rescued_before) : line_(wanted), before_(rescued_before), last_(rescued_before)
    {
        clock_.start();
    }

    void show(const imaging_figures& f)
    {
        const int64_t now = clock_.elapsed();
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
    if (!end.error.empty())
        return fail(QString::fromStdString(end.error));
    if (end.stopped)
        return fail(QStringLiteral("stopped; the same command goes on where it stopped"));
    return bad_sectors || f.rescued < f.size ? exit_partly : exit_ok;
}

} // namespace

int command_image(const arguments& args)
{
    if (args.positional.size() != 2)
        return fail(QStringLiteral("image takes a DISK and an OUTPUT file"), exit_usage);
    bool is_number = true;
    const unsigned passes = args.value("--passes").isEmpty() ? 0 : args.value("--passes").toUInt(&is_number);
    if (!is_number)
        return fail(QStringLiteral("--passes takes a number of retry passes"), exit_usage);
    QString error;
    const drive_item_s* drive = find_readable_disk(args.positional[0], error);
    if (!drive)
        return fail(error);
    const QString& output = args.positional[1];
    const QString map = args.value("--map").isEmpty() ? output + QStringLiteral(".map") : args.value("--map");
    const std::string backing = platform::device::backing_path(drive->path.toStdString());
    for (const QString& file : {output, map})
        if (const QString refusal = on_imaged_disk(file, backing); !refusal.isEmpty())
            return fail(refusal + QStringLiteral("; nothing written"));

    platform::opened_bytes disk = platform::open_bytes(drive->path.toStdString(), platform::device::generic_read,
                                                       platform::device::no_buffering);
    if (!disk.bytes)
        return fail(QString::fromStdString(disk.why));
    const uint64_t size = disk.bytes->size();
    start_point start = where_to_start(output, map, size, args.has("--force"));
    if (!start.blocks)
        return fail(start.refusal + QStringLiteral("; nothing written"));
    say_when_short_of_room(output, size, start.fresh);
    std::string why;
    const std::unique_ptr<platform::image_file> image =
        platform::image_file::open(output.toStdString(), size, start.fresh, why);
    if (!image)
        return fail(QString::fromStdString(why));

    disk_imaging imaging(*disk.bytes, *image, *start.blocks, map.toStdString());
    imaging.go_on_from(start.position);
    if (why = imaging.save_map(); !why.empty())
        return fail(QString::fromStdString(why));
    QElapsedTimer clock;
    clock.start();
    platform::job_control control;
    imaging_end end;
    {
        imaging_progress progress(!args.has("--quiet"), imaging.figures().rescued);
        stop_on_signal stopping(control);
        end = imaging.run(passes, control, [&](const imaging_figures& f) { progress.show(f); });
    }
    return report(end, imaging.figures(), disk.bytes->sector_size(), double(clock.elapsed()) / 1000.0,
                  args.has("--json"), output, map);
}
