#include "cli/commands.h"
#include "cli/output.h"
#include "cli/result_json.h"
#include "cli/volume_argument.h"
#include "disk/format_size.h"
#include "recovery/export_folders.h"
#include "recovery/export_item.h"
#include "recovery/fat_disks.h"
#include "recovery/folder_on_volume.h"
#include "recovery/scan_session.h"

#include <QDir>
#include <QSet>

namespace {

// Runs the started scan to its end with progress on the terminal.
void run_to_end(scan_session& session)
{
    progress_line line;
    recovery_base_c& engine = session.engine();
    while (!engine.wait(200)) {
        const double share = engine.progress() * 100.0;
        if (session.kind() == engine_raw)
            line.show(QString::asprintf("deep scan: %5.1f%%  %s", share,
                                        format_size(uint64_t(engine.progress() *
                                                             double(scanned_length(session.volume()))))
                                            .toLocal8Bit().constData()));
        else
            line.show(QString::asprintf("scanning: %5.1f%%  %lld entries read  %lld found", share,
                                        static_cast<long long>(engine.entries_read()),
                                        static_cast<long long>(engine.files_found())));
    }
    session.finish();
}

// Scans the volume that args.positional names; false with the exit status set.
bool scan_named_volume(const arguments& args, scan_session& session, int& status)
{
    if (args.positional.size() != 1) {
        status = fail(QStringLiteral("%1 takes one VOLUME").arg(args.command), exit_usage);
        return false;
    }
    volume_item_s volume;
    QString error;
    if (!find_volume(args.positional.front(), volume, error)) {
        status = fail(error);
        return false;
    }
    if (!session.start(volume, args.has("--deep"))) {
        const QString name = volume.file_system.isEmpty() ? QStringLiteral("no known file system")
                                                          : volume.file_system;
        status = fail(QStringLiteral("%1 holds %2: no file-system scan fits; try --deep").arg(volume.mount_path, name));
        return false;
    }
    run_to_end(session);
    return true;
}

void print_results(scan_session& session, const arguments& args)
{
    if (args.has("--json"))
        print_scan_json(session);
    else
        print_scan(session);
}

// A chosen file and the folder of the results that lists it.
struct chosen_file {
    size_t folder;
    recovery_item_s item;
};

// The files --all or the --id values choose; unknown ids are reported.
std::vector<chosen_file> chosen_files(const result_tree& tree, const arguments& args, int& status)
{
    QSet<qint64> wanted;
    for (const QString& text : args.ids) {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        if (!ok) {
            status = fail(QStringLiteral("'%1' is not an id").arg(text), exit_usage);
            return {};
        }
        wanted.insert(id);
    }
    std::vector<chosen_file> files;
    QSet<qint64> seen;
    for (size_t i = 0; i < tree.folders().size(); ++i) {
        for (const recovery_item_s& item : tree.rows(i)) {
            if ((args.has("--all") || wanted.contains(item.id)) && !seen.contains(item.id)) {
                seen.insert(item.id);
                files.push_back({i, item});
            }
        }
    }
    // In the order given: a set's own order changes from run to run.
    for (const QString& text : args.ids) {
        const qint64 id = text.toLongLong();
        if (!seen.contains(id)) {
            seen.insert(id);
            status = fail(QStringLiteral("no file with id %1 in the results").arg(id));
        }
    }
    return files;
}

// Where the results list the file: "/Documents/#etter.txt (id 12)".
QString listed_name(const result_tree& tree, const chosen_file& file)
{
    QString folder = tree.path(file.folder);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return QStringLiteral("%1%2 (id %3)").arg(folder, file.item.name).arg(file.item.id);
}

int recover_rows(scan_session& session, const arguments& args)
{
    int status = exit_ok;
    const std::vector<chosen_file> files = chosen_files(session.tree(), args, status);
    if (status == exit_usage)
        return status;
    const QString to = args.value("--to");
    if (folder_on_volume(to, session.volume()) && !args.has("--force"))
        return fail(QStringLiteral("%1 lies on the volume being recovered from (%2), where writing can overwrite "
                                   "the files still to be recovered: choose a folder on another volume, or add --force")
                        .arg(to, session.volume().mount_path));
    if (!QDir().mkpath(to))
        return fail(QStringLiteral("cannot create the folder %1").arg(to));
    export_folders folders(session.tree(), to);
    QStringList failed;
    QStringList damaged;
    for (const chosen_file& file : files) {
        const QString folder = args.has("--flat") ? to : folders.folder(file.folder);
        const int result =
            folder.isEmpty() ? -1 : export_item(session.kind(), session.engine(), QDir(folder), file.item);
        if (result < 0)
            failed << listed_name(session.tree(), file);
        else if (result == recovered_damaged)
            damaged << listed_name(session.tree(), file);
    }
    print_line(QStringLiteral("recovered %1 of %2 files into %3")
                   .arg(files.size() - size_t(failed.size()))
                   .arg(files.size())
                   .arg(QDir(to).absolutePath()));
    for (const QString& name : damaged)
        print_line(QStringLiteral("damaged: %1: zeros stand where the volume could not be read").arg(name));
    if (failed.isEmpty())
        return status;
    print_line(QStringLiteral("not recovered:"));
    for (const QString& name : failed)
        print_line(QStringLiteral("  ") + name);
    return fail(QStringLiteral("%1 of %2 files could not be recovered").arg(failed.size()).arg(files.size()));
}

// Loads a scan-result file on the volume it names among those present now.
bool load_results(scan_session& session, const QString& file, QString& error)
{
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
    if (!save.isEmpty() && !args.has("--deep"))
        return fail(QStringLiteral("only deep-scan results can be saved: add --deep"), exit_usage);
    open_fat_disks();
    scan_session session;
    int status = exit_ok;
    if (!scan_named_volume(args, session, status))
        return status;
    print_results(session, args);
    if (!save.isEmpty() && session.raw().save_results(save.toLocal8Bit()) != 0)
        return fail(QStringLiteral("nothing saved to %1: no files found, or it cannot be written").arg(save));
    return exit_ok;
}

int command_load(const arguments& args)
{
    if (args.positional.size() != 1)
        return fail(QStringLiteral("load takes one FILE.sav"), exit_usage);
    open_fat_disks();
    scan_session session;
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
    if (args.has("--all") == !args.ids.isEmpty())
        return fail(QStringLiteral("recover needs --all or one or more --id ID"), exit_usage);
    open_fat_disks();
    scan_session session;
    const QString from = args.value("--from");
    if (!from.isEmpty()) {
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
    return recover_rows(session, args);
}
