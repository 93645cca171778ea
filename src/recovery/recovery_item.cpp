/*
 * Turns scan results into table rows: FAT, exFAT and NTFS entries copy their fields, while carved
 * records get a numbered name plus their origin's times and, optionally, its name.
 */
#include "recovery/recovery_item.h"

#include "recovery/entry_tree.h"

#include <cstring>

namespace {

// Registers the row type once at load, so it can be passed in queued signal arguments.
const int registered = qRegisterMetaType<recovery_item_s>("recovery_item_s");

} // namespace

recovery_item_s to_recovery_item(const recovered_entry& entry)
{
    recovery_item_s item;
    item.name = entry.name;
    item.size = entry.size;
    item.date1 = entry.modified;
    item.date2 = entry.created;
    item.accessed = entry.accessed;
    item.id = entry.key;
    item.attributes = entry.attributes;
    return item;
}

std::vector<recovery_item_s> file_rows(const recovered_entry& folder)
{
    std::vector<recovery_item_s> rows;
    for (const recovered_entry* child : file_children(folder))
        rows.push_back(to_recovery_item(*child));
    return rows;
}

QString raw_extension(const raw_file_s& record)
{
    // The extension may fill the whole array with no zero, so its length is the zero's position or
    // the full array: "jpg" followed by zeros gives 3.
    const void* end = std::memchr(record.extension, 0, sizeof record.extension);
    const qsizetype length = end ? static_cast<const char*>(end) - record.extension
                                 : qsizetype(sizeof record.extension);
    return QString::fromLatin1(record.extension, length);
}

recovery_item_s to_recovery_item(const raw_file_s& record, int64_t id)
{
    recovery_item_s item;
    // Index 42 with extension "jpg" becomes "00000042.jpg"; a larger index simply takes more
    // digits.
    item.name = QString::asprintf("%08llu.", static_cast<unsigned long long>(record.index)) +
                raw_extension(record);
    item.size = uint64_t(record.size);
    item.id = id;
    return item;
}

std::vector<recovery_item_s> file_rows(const std::vector<raw_file_s>& records, const std::vector<int64_t>& group,
                                       const carved_origins& origins, bool renamed)
{
    std::vector<recovery_item_s> rows;
    for (const int64_t index : group) {
        // An index outside the records gives no row rather than being read.
        if (index < 0 || uint64_t(index) >= records.size())
            continue;
        recovery_item_s item = to_recovery_item(records[size_t(index)], index);
        if (const carved_origin* origin = origins.of(index)) {
            // Only the by-origin listing takes the origin's name; the times are taken whenever an
            // origin exists.
            if (renamed)
                item.name = origin->name;
            item.date1 = origin->modified;
            item.date2 = origin->created;
            item.accessed = origin->accessed;
        }
        rows.push_back(std::move(item));
    }
    return rows;
}
