/*
 * Builds the folder listing for carved records. Each record not marked a copy goes into the folder
 * its origin names, or into a per-extension folder when it has none. The folders are then laid out
 * in depth-first tree order, and of() looks up a record's origin by index.
 */
#include "recovery/carved_origins.h"

#include "recovery/recovery_item.h"

#include <algorithm>
#include <map>

namespace {

// Orders paths as a tree walked depth first: a folder's subfolders before
// the folders beside it whose names sort after the separator.
QString tree_order(const QString& path)
{
    // With '/' replaced by QChar(1), which is lower than any printable character, "/a", "/a/b" and
    // "/a-x" sort in that order. With '/' kept, "/a-x" would come before "/a/b", since '-' is
    // below '/'.
    QString key = path;
    key.replace(QLatin1Char('/'), QChar(1));
    return key;
}

} // namespace

void carved_origins::assign(const std::vector<raw_file_s>& records,
                            std::vector<std::optional<carved_origin>> by_record, const std::vector<int64_t>& copy_of)
{
    clear();
    // Pads with empty origins, or drops extras, so by_record_ holds one slot per record and of()
    // can index it.
    by_record.resize(records.size());
    std::map<QString, folder> listed; // by tree order
    for (size_t i = 0; i < records.size(); ++i) {
        if (!copy_of.empty() && copy_of[i] >= 0)
            continue;
        const std::optional<carved_origin>& origin = by_record[i];
        const QString path = origin ? origin->folder : QLatin1Char('/') + raw_extension(records[i]);
        folder& f = listed[tree_order(path)];
        // The top folder's origin path is "". It is listed as "/" but keyed by "", so it sorts
        // first.
        f.path = path.isEmpty() ? QStringLiteral("/") : path;
        f.files.push_back(int64_t(i));
        named_ += origin ? 1 : 0;
    }
    by_record_ = std::move(by_record);
    for (auto& [key, f] : listed)
        folders_.push_back(std::move(f));
}

const carved_origin* carved_origins::of(int64_t index) const
{
    if (index < 0 || uint64_t(index) >= by_record_.size() || !by_record_[size_t(index)])
        return nullptr;
    return &*by_record_[size_t(index)];
}
