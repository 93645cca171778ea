/*
 * Builds the folder tree shown for results, either by walking an engine's entry hierarchy or by
 * grouping carved records by type or by origin path. Each folder and its content are appended
 * together, so folders_ and contents_ stay parallel by index. rows() turns one folder's content
 * into table rows, and folder_paths rebuilds paths by reusing the prefix held from the previous
 * folder.
 */
#include "recovery/result_tree.h"

result_tree result_tree::of_entries(const recovered_entries& entries)
{
    result_tree tree;
    const recovered_entry* root = root_entry(entries);
    if (!root)
        return tree;
    struct pending_folder {
        const recovered_entry* entry;
        QString name;
        int parent;
    };
    // An explicit stack: a crafted volume may nest folders far deeper than
    // the thread's stack would allow.
    std::vector<pending_folder> pending = {{root, QStringLiteral("/"), -1}};
    while (!pending.empty()) {
        const pending_folder next = pending.back();
        pending.pop_back();
        // The index is taken before add, so the children pushed below record this folder as their
        // parent.
        const int index = int(tree.folders_.size());
        tree.add({next.name, next.parent, next.entry->key}, next.entry);
        const QList<const recovered_entry*> children = folder_children(*next.entry);
        // Children are pushed in reverse, so the first child is popped first and folders come out
        // depth first in their own order.
        for (auto child = children.crbegin(); child != children.crend(); ++child)
            pending.push_back({*child, (*child)->name, index});
    }
    // Files deleted from the top of a volume are the commonest case of all.
    if (tree.folders_.size() == 1 && file_children(*root).isEmpty())
        return {};
    return tree;
}

result_tree result_tree::of_carved(const std::vector<raw_file_s>& records, const carved_groups& groups,
                                   const carved_origins& origins, carved_layout layout,
                                   const std::vector<uint8_t>& hidden)
{
    result_tree tree;
    if (groups.empty())
        return tree;
    // The tree only points at the records and origins, so both must outlive it for rows() to work.
    tree.records_ = &records;
    tree.origins_ = &origins;
    // The by-origin layout falls back to listing by type when no origin is known.
    if (layout == carved_layout::by_type || origins.empty()) {
        tree.add({QStringLiteral("/"), -1, -1}, std::monostate{});
        for (const auto& [extension, indexes] : groups) {
            std::vector<int64_t> files = tree.shown(indexes, hidden);
            if (files.empty())
                continue;
            const QString name = QString::fromLatin1(extension.data(), qsizetype(extension.size()));
            tree.add({name, 0, -1}, std::move(files));
        }
        return tree;
    }
    tree.renamed_ = true;
    const std::vector<carved_origins::folder>& listed = origins.folders();
    // Files whose origin folder is "/" go into the top folder, and the loop then skips that first
    // entry.
    const bool top_listed = !listed.empty() && listed.front().path == QLatin1String("/");
    tree.add({QStringLiteral("/"), -1, -1},
             top_listed ? content(tree.shown(listed.front().files, hidden)) : content(std::monostate{}));
    // The folders along the last path made, "/" first: each folder's
    // parent is one of them, made before it.
    std::vector<std::pair<QString, int>> along = {{QString(), 0}};
    for (size_t i = top_listed ? 1 : 0; i < listed.size(); ++i) {
        std::vector<int64_t> files = tree.shown(listed[i].files, hidden);
        if (files.empty())
            continue;
        const QStringList parts = listed[i].path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // kept counts the held folders that match the path's leading parts. With "/", a, b held
        // and the path "a/c", only "a" matches, so along shrinks to "/", a and just "c" is added,
        // under a.
        size_t kept = 1;
        while (kept < along.size() && kept - 1 < size_t(parts.size()) && along[kept].first == parts[qsizetype(kept - 1)])
            ++kept;
        along.resize(kept);
        for (qsizetype part = qsizetype(kept - 1); part < parts.size(); ++part) {
            // Only the last part gets the files; the folders made on the way list no rows.
            const bool last = part + 1 == parts.size();
            along.emplace_back(parts[part], int(tree.folders_.size()));
            tree.add({parts[part], along[along.size() - 2].second, -1},
                     last ? content(std::move(files)) : content(std::monostate{}));
        }
    }
    return tree;
}

std::vector<int64_t> result_tree::shown(const std::vector<int64_t>& files, const std::vector<uint8_t>& hidden)
{
    std::vector<int64_t> kept;
    kept.reserve(files.size());
    for (const int64_t index : files) {
        // An index beyond `hidden`, which is every index when it is empty, counts as shown.
        if (index >= 0 && uint64_t(index) < hidden.size() && hidden[size_t(index)])
            ++hidden_;
        else
            kept.push_back(index);
    }
    return kept;
}

void result_tree::add(result_folder folder, content what)
{
    folders_.push_back(std::move(folder));
    contents_.push_back(what);
}

QString result_tree::path(size_t index) const
{
    return folder_paths(*this).of(index);
}

const QString& folder_paths::of(size_t index)
{
    const std::vector<result_folder>& folders = tree_.folders();
    // Resetting the held chain to a zero-length top makes the next child build "/name" from an
    // empty prefix.
    if (index >= folders.size() || folders[index].parent < 0) {
        path_ = QStringLiteral("/");
        held_ = {{0, 0}};
        return path_;
    }
    // In display order a folder's parent is held: it is the last folder or
    // one of its ancestors. Asked out of order, the path is made afresh.
    const int parent = folders[index].parent;
    // Held folders are dropped until the parent comes up; in display order it is found before the
    // chain empties.
    while (!held_.empty() && held_.back().index != parent)
        held_.pop_back();
    std::vector<int> down{int(index)};
    if (held_.empty()) {
        // When asked out of order, the walk collects every ancestor below the top and then
        // rebuilds from "/".
        for (int at = parent; folders[size_t(at)].parent >= 0; at = folders[size_t(at)].parent)
            down.push_back(at);
        held_ = {{0, 0}};
    }
    // With "/a" held at length 2 and "/a/b" at 4, a child c of a truncates to "/a", appends "/c"
    // and holds length 4.
    path_.truncate(held_.back().length);
    for (auto at = down.crbegin(); at != down.crend(); ++at) {
        path_ += u'/' + folders[size_t(*at)].name;
        held_.push_back({*at, path_.size()});
    }
    return path_;
}

std::vector<recovery_item_s> result_tree::rows(size_t index) const
{
    if (index >= contents_.size())
        return {};
    struct lister {
        const std::vector<raw_file_s>* records;
        const carved_origins* origins;
        bool renamed;
        std::vector<recovery_item_s> operator()(std::monostate) const { return {}; }
        std::vector<recovery_item_s> operator()(const recovered_entry* folder) const { return file_rows(*folder); }
        std::vector<recovery_item_s> operator()(const std::vector<int64_t>& group) const
        {
            return file_rows(*records, group, *origins, renamed);
        }
    };
    // The content variant selects the overload: no rows for an empty top, a folder entry's file
    // children, or a carved group's rows.
    return std::visit(lister{records_, origins_, renamed_}, contents_[index]);
}
