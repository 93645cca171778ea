#include "recovery/result_tree.h"

#include <QStringList>

result_tree result_tree::of_carved(const std::vector<raw_file_s>& records, const carved_groups& groups)
{
    result_tree tree;
    if (groups.empty())
        return tree;
    tree.records_ = &records;
    tree.add({QStringLiteral("/"), -1, -1}, std::monostate{});
    for (const auto& [extension, indexes] : groups) {
        const QString name = QString::fromLatin1(extension.data(), qsizetype(extension.size()));
        tree.add({name, 0, -1}, &indexes);
    }
    return tree;
}

void result_tree::add(result_folder folder, content what)
{
    folders_.push_back(std::move(folder));
    contents_.push_back(what);
}

QString result_tree::path(size_t index) const
{
    if (index >= folders_.size() || folders_[index].parent < 0)
        return QStringLiteral("/");
    QStringList names;
    for (int at = int(index); folders_[size_t(at)].parent >= 0; at = folders_[size_t(at)].parent)
        names.prepend(folders_[size_t(at)].name);
    return u'/' + names.join(u'/');
}

std::vector<recovery_item_s> result_tree::rows(size_t index) const
{
    if (index >= contents_.size())
        return {};
    struct lister {
        const std::vector<raw_file_s>* records;
        std::vector<recovery_item_s> operator()(std::monostate) const { return {}; }
        std::vector<recovery_item_s> operator()(const fat_entry_s* folder) const { return file_rows(*folder); }
        std::vector<recovery_item_s> operator()(const ntfs_entry_s* folder) const { return file_rows(*folder); }
        std::vector<recovery_item_s> operator()(const std::vector<int64_t>* group) const
        {
            return file_rows(*records, *group);
        }
    };
    return std::visit(lister{records_}, contents_[index]);
}
