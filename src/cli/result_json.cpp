/*
 * Prints a finished scan as JSON or as text. The JSON document is streamed in pieces: the header
 * counters, then one folder object at a time, then the stop code. Its layout matches what
 * QJsonDocument would print for the whole, with json_members and nested_json reshaping indented
 * output to fit. The text form prints a heading line per folder and a table of its files, then the
 * counters and any unread sectors.
 */
#include "cli/result_json.h"

#include "cli/output.h"
#include "disk/format_size.h"
#include "recovery/recovery_item.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject row_json(scan_session& session, const recovery_item_s& item)
{
    // The engine's notes can rename the entry and add where it came from, its copies and its
    // state.
    const entry_notes notes = session.engine().notes_of(item.id);
    QJsonObject row{{"name", notes.found_as.value_or(item.name)},
                    {"size", qint64(item.size)},
                    {"date1", qint64(item.date1)},
                    {"date2", qint64(item.date2)},
                    {"id", qint64(item.id)},
                    {"attributes", qint64(item.attributes)}};
    // Optional keys appear only when the engine knows them, so absent means unknown, not false.
    if (notes.origin) {
        row.insert("original_path", notes.origin->path());
        row.insert("name_source", notes.origin->source);
    }
    if (!notes.copies.empty()) {
        QJsonArray copies;
        for (const int64_t copy : notes.copies)
            copies.append(qint64(copy));
        row.insert("copies", copies);
    }
    if (notes.live)
        row.insert("live", *notes.live);
    if (notes.recoverable)
        row.insert("recoverable", *notes.recoverable);
    if (notes.overwritten)
        row.insert("overwritten", *notes.overwritten);
    return row;
}

// The members of `object` as QJsonDocument indents them, without its braces.
QByteArray json_members(const QJsonObject& object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // Drops the 2 leading and 3 trailing bytes; the members keep their 4-space indent and no
    // trailing newline, so a comma can follow.
    return text.mid(2, text.size() - 5); // "{\n" members "\n}\n"
}

// `object` as QJsonDocument indents it as an element `depth` levels deep.
QByteArray nested_json(const QJsonObject& object, int depth)
{
    const QByteArray indent(4 * depth, ' ');
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // The chop removes the trailing newline so the caller can place the separator after it.
    text.chop(1);
    // Line breaks inside strings are escaped: each one here starts a line.
    return indent + text.replace('\n', "\n" + indent);
}

// "-" where the scan does not know the date (0: a carved file, a date never set).
QString date_text(int64_t seconds)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds);
    // Seconds of 0, or a time QDateTime cannot hold, give "-".
    return seconds != 0 && time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("-");
}

} // namespace

void print_scan_json(scan_session& session)
{
    recovery_base_c& engine = session.engine();
    // The header is opened by hand and left open at the folders array, so each folder can be
    // printed as it is built.
    print_bytes("{\n" + json_members({{"engine", session.engine_name()},
                                       {"entries_read", qint64(engine.entries_read())},
                                       {"files_found", qint64(engine.files_found())},
                                       {"unreadable_sectors", qint64(engine.unreadable_sectors())}}) +
                ",\n    \"folders\": [");
    const result_tree& tree = session.tree();
    folder_paths paths(tree);
    for (size_t i = 0; i < tree.folders().size(); ++i) {
        QJsonArray files;
        for (const recovery_item_s& item : tree.rows(i))
            files.append(row_json(session, item));
        const QJsonObject folder{{"path", paths.of(i)}, {"id", qint64(tree.folders()[i].id)}, {"files", files}};
        // Depth 2 puts each folder's lines at 8 spaces, one level inside the array at 4; only the
        // first folder goes without a leading comma.
        print_bytes((i == 0 ? "\n" : ",\n") + nested_json(folder, 2));
    }
    // The stop code closes the document after the folders, then the array and outer brace are
    // closed.
    print_bytes("\n    ],\n" + json_members({{"stop_code", engine.stop_code()}}) + "\n}\n");
}

void print_scan(scan_session& session)
{
    const result_tree& tree = session.tree();
    // An empty tree still reports any unread sectors.
    if (tree.empty()) {
        print_line(QStringLiteral("nothing found"));
        print_unreadable(session.engine());
        return;
    }
    folder_paths paths(tree);
    for (size_t i = 0; i < tree.folders().size(); ++i) {
        print_line(paths.of(i));
        std::vector<QStringList> rows;
        for (const recovery_item_s& item : tree.rows(i))
            rows.push_back({QStringLiteral("   "), QString::number(item.id), item.name,
                            format_size(item.size), date_text(item.date1), date_text(item.date2)});
        // A folder with no files prints only its path.
        if (!rows.empty())
            print_table(rows);
    }
    // The counts of entries read are left out for a carving scan, which reads no entries.
    if (!session.engine().carves())
        print_line(QStringLiteral("%1 entries read, %2 deleted files found")
                       .arg(session.engine().entries_read())
                       .arg(session.engine().files_found()));
    print_unreadable(session.engine());
}

void print_unreadable(const recovery_base_c& engine)
{
    const int64_t sectors = engine.unreadable_sectors();
    // Nothing is printed for zero; the size counts 512 bytes per sector.
    if (sectors > 0)
        print_line(QStringLiteral("%1 %2 (%3) could not be read: the scan went past them")
                       .arg(sectors)
                       .arg(sectors == 1 ? "sector" : "sectors")
                       .arg(format_size(uint64_t(sectors) * 512)));
}
