/*
 * Gives the scan, load and recover commands over one scan_session. A session is made, and its
 * carved-file layout is set from the arguments first. Then it is filled either by scanning a named
 * volume to its end or by loading a saved result file. Scan and load print the results; recover
 * turns --all or the --id values into chosen files and exports them into --to. Recover's exit
 * status sums up unknown ids, failed files and damaged files.
 */
#include "cli/commands.h"
#include "cli/deep_scope_argument.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/result_json.h"
#include "cli/volume_argument.h"
#include "disk/format_size.h"
#include "recovery/export_files.h"
#include "recovery/file_ticks.h"
#include "recovery/folder_on_volume.h"
#include "recovery/scan_session.h"

#include <QDir>

namespace {

// Runs the started scan to its end with its progress on a terminal: the
// share of the volume covered, as bytes.
void run_to_end(scan_session& session, const arguments& args)
{
    progress_line line(!args.has("--quiet"));
    recovery_base_c& engine = session.engine();
    // Progress is the engine's share of the scanned length, shown as bytes.
    const uint64_t total = scanned_length(session.volume());
    // The loop returns when wait reports the scan done; finish() comes only after that.
    while (!engine.wait(200)) {
        const auto done = uint64_t(engine.progress() * double(total));
        if (engine.carves())
            line.show(QStringLiteral("deep scan"), done, total, QStringLiteral("%1 found").arg(engine.files_found()));
        else
            line.show(QStringLiteral("scanning"), done, total,
                      QStringLiteral("%1 entries read  %2 found").arg(engine.entries_read()).arg(engine.files_found()));
    }
    session.finish();
}

// Why the scan of `volume` did not start; a new session is never busy.
QString start_refusal(const scan_start& start, const volume_item_s& volume)
{
    // Only an unreadable volume carries its own reason; any other refusal means no file-system
    // scan fits.
    if (start.outcome == scan_start::unreadable)
        return QStringLiteral("cannot scan %1: %2").arg(volume.mount_path, start.why);
    const QString name = volume.file_system.isEmpty() ? QStringLiteral("no known file system") : volume.file_system;
    return QStringLiteral("%1 holds %2: no file-system scan fits; try --deep").arg(volume.mount_path, name);
}

// Scans the volume that args.positional names; false with the exit status set.
bool scan_named_volume(const arguments& args, scan_session& session, int& status)
{
    if (args.positional.size() != 1) {
        status = fail(QStringLiteral("%1 takes one VOLUME").arg(args.command), exit_usage);
        return false;
    }
    const bool deep = args.has("--deep");
    // --types and --free-space only narrow a deep scan, so they are a usage error without --deep.
    if (!deep && (args.values.count(QStringLiteral("--types")) || args.has("--free-space"))) {
        status = fail(QStringLiteral("--types and --free-space narrow a deep scan: add --deep"), exit_usage);
        return false;
    }
    deep_scope scope;
    QString error;
    // Type names are checked before the volume is looked up, so a bad --types is a usage error
    // whatever the volume.
    if (!read_types(args, scope, error)) {
        status = fail(error, exit_usage);
        return false;
    }
    volume_item_s volume;
    // read_free_space needs the volume, so it comes only after find_volume succeeded.
    if (!find_volume(args.positional.front(), volume, error) || !read_free_space(args, volume, scope, error)) {
        status = fail(error);
        return false;
    }
    const scan_start start = session.start(volume, deep, scope);
    if (!start) {
        status = fail(start_refusal(start, volume));
        return false;
    }
    run_to_end(session, args);
    return true;
}

// JSON keeps its folders by type, whatever names were found: each row
// tells its original path.
void list_carved_as_asked(scan_session& session, const arguments& args)
{
    // --json always lists carved files by type, whatever --by-type says.
    const bool by_type = args.has("--by-type") || args.has("--json");
    session.list_carved(by_type ? carved_layout::by_type : carved_layout::by_origin);
}

void print_results(scan_session& session, const arguments& args)
{
    if (args.has("--json"))
        print_scan_json(session);
    else
        print_scan(session);
}

// The files --all or the --id values choose; unknown ids are reported.
std::vector<chosen_file> chosen_files(const result_tree& tree, const arguments& args, int& status)
{
    file_ticks ticks(tree);
    // --all ticks folder 0, the first in the tree, with what it holds.
    if (args.has("--all"))
        ticks.set_folder(0, true);
    for (const QString& text : args.ids) {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        // An id that is not a number stops at once with a usage error and an empty list.
        if (!ok) {
            status = fail(QStringLiteral("'%1' is not an id").arg(text), exit_usage);
            return {};
        }
        // An unknown id sets a failure status but the loop goes on, so the other ids are still
        // recovered.
        if (!ticks.knows(id))
            status = fail(QStringLiteral("no file with id %1 in the results").arg(id));
        ticks.set_file(id, true);
    }
    return ticks.chosen(tree);
}

// Where the results list the file: "/Documents/#etter.txt (id 12)".
QString listed_name(const result_tree& tree, const chosen_file& file)
{
    return QStringLiteral("%1 (id %2)").arg(listed_path(tree, file)).arg(file.item.id);
}

int recover_rows(scan_session& session, const arguments& args)
{
    int status = exit_ok;
    const std::vector<chosen_file> files = chosen_files(session.tree(), args, status);
    // Only a usage error stops here; a failure from an unknown id is kept in status until the end.
    if (status == exit_usage)
        return status;
    const QString to = args.value("--to");
    // A target folder on the scanned volume is refused without --force.
    if (folder_on_volume(to, session.volume()) && !args.has("--force"))
        return fail(QStringLiteral("%1 lies on the volume being recovered from (%2), where writing can overwrite "
                                   "the files still to be recovered: choose a folder on another volume, or add --force")
                        .arg(to, session.volume().mount_path));
    if (!QDir().mkpath(to))
        return fail(QStringLiteral("cannot create the folder %1").arg(to));
    // total is the sum of the chosen files' sizes, the scale of the progress line.
    uint64_t total = 0;
    for (const chosen_file& file : files)
        total += file.item.size;
    progress_line line(!args.has("--quiet"));
    uint64_t done = 0;
    const export_report report =
        export_files(session.engine(), session.tree(), files, to, args.has("--flat"), [&](size_t i) {
            line.show(QStringLiteral("recovering"), done, total,
                      QStringLiteral("%1 of %2 files").arg(i).arg(files.size()));
            done += files[i].item.size;
        });
    print_line(QStringLiteral("recovered %1 of %2 files into %3")
                   .arg(files.size() - report.failed.size())
                   .arg(files.size())
                   .arg(QDir(to).absolutePath()));
    for (const size_t i : report.damaged)
        print_line(QStringLiteral("damaged: %1: zeros stand where the volume could not be read")
                       .arg(listed_name(session.tree(), files[i])));
    if (!report.failed.empty()) {
        print_line(QStringLiteral("not recovered:"));
        for (const size_t i : report.failed)
            print_line(QStringLiteral("  ") + listed_name(session.tree(), files[i]));
        fail(QStringLiteral("%1 of %2 files could not be recovered").arg(report.failed.size()).arg(files.size()));
    }
    // Failure when any id was unknown or every chosen file failed; one good file among failures
    // gives exit_partly below.
    if (status != exit_ok || (!files.empty() && report.failed.size() == files.size()))
        return exit_failure;
    return report.failed.empty() && report.damaged.empty() ? exit_ok : exit_partly;
}

// Loads a scan-result file on the volume it names among those present now.
bool load_results(scan_session& session, const QString& file, QString& error)
{
    // The volumes present now are listed before the load, so the saved file's volume is matched
    // among them.
    enumerate_volumes();
    load_error why;
    if (session.load(file, volume_list(), why))
        return true;
    error = why.text(file);
    return false;
}

} // namespace

int command_scan(const arguments& args)
{
    const QString save = args.value("--save");
    // --save without --deep is refused before any scan starts.
    if (!save.isEmpty() && !args.has("--deep"))
        return fail(QStringLiteral("only deep-scan results can be saved: add --deep"), exit_usage);
    scan_session session;
    // The carved layout is set before scanning, so the results are listed that way.
    list_carved_as_asked(session, args);
    int status = exit_ok;
    if (!scan_named_volume(args, session, status))
        return status;
    print_results(session, args);
    if (!save.isEmpty() && !session.save(save))
        return fail(QStringLiteral("nothing saved to %1: no files found, or it cannot be written").arg(save));
    // Unread sectors make a finished scan exit_partly, after its results were printed and saved.
    return session.engine().unreadable_sectors() > 0 ? exit_partly : exit_ok;
}

int command_load(const arguments& args)
{
    if (args.positional.size() != 1)
        return fail(QStringLiteral("load takes one FILE.sav"), exit_usage);
    scan_session session;
    list_carved_as_asked(session, args);
    QString error;
    if (!load_results(session, args.positional.front(), error))
        return fail(error);
    print_results(session, args);
    return exit_ok;
}

int command_recover(const arguments& args)
{
    if (args.value("--to").isEmpty())
        return fail(QStringLiteral("recover needs --to DIR"), exit_usage);
    // Exactly one of --all and --id is required: both, or neither, make the two sides equal.
    if (args.has("--all") == !args.ids.isEmpty())
        return fail(QStringLiteral("recover needs --all or one or more --id ID"), exit_usage);
    scan_session session;
    list_carved_as_asked(session, args);
    const QString from = args.value("--from");
    if (!from.isEmpty()) {
        // With --from the results come from the file, so a VOLUME would go unused and is refused.
        if (!args.positional.isEmpty())
            return fail(QStringLiteral("recover --from takes no VOLUME"), exit_usage);
        QString error;
        if (!load_results(session, from, error))
            return fail(error);
        return recover_rows(session, args);
    }
    int status = exit_ok;
    if (!scan_named_volume(args, session, status))
        return status;
    // The scanned results are not printed here, so unread sectors are told before the recovery
    // starts.
    print_unreadable(session.engine());
    return recover_rows(session, args);
}
