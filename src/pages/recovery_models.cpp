/*
 * Holds the recovery page's two models. TreeModel owns a tree of heap nodes under an embedded
 * root, and each QModelIndex carries its node through internalPointer. add_folders fills the tree
 * from a result_tree, and tick states are read from and written to file_ticks through each node's
 * folder index. recovery_model_c does not own its rows: it views the page's vector through a
 * pointer, returns each whole record for the delegate to split into columns, and sorts that vector
 * in place.
 */
#include "pages/recovery_models.h"

#include "i18n/language_table.h"

#include <QIcon>

#include <algorithm>

tree_node_s::tree_node_s(const QString& node_name, tree_node_s* parent_node,
                         int folder_index)
    : name(node_name), parent(parent_node), folder(folder_index)
{
}

tree_node_s::~tree_node_s()
{
    // Children are moved out so the loop owns them; each popped node hands its children on and
    // clears its list before delete, so its own destructor finds nothing to walk and the depth
    // lives in the heap list rather than on the stack.
    QList<tree_node_s*> pending = std::move(children);
    while (!pending.isEmpty()) {
        tree_node_s* node = pending.takeLast();
        pending.append(node->children);
        node->children.clear();
        delete node;
    }
}

tree_node_s* tree_node_s::add_child(const QString& child_name, int child_folder)
{
    auto* child = new tree_node_s(child_name, this, child_folder);
    children.append(child);
    return child;
}

TreeModel::TreeModel(file_ticks* ticks, QObject* parent)
    : QAbstractItemModel(parent), root(QStringLiteral("Title"), nullptr, -1), ticks_(ticks)
{
}

TreeModel::~TreeModel() = default;

void add_folders(TreeModel& model, const result_tree& tree)
{
    const std::vector<result_folder>& folders = tree.folders();
    std::vector<tree_node_s*> nodes;
    nodes.reserve(folders.size());
    for (size_t i = 0; i < folders.size(); ++i) {
        // A folder's parent index must be smaller than its own, because nodes holds only earlier
        // folders; a negative parent means the root. Example: a(-1), b(0), c(1) gives root/a/b/c.
        tree_node_s* parent = folders[i].parent < 0 ? model.root_node() : nodes[size_t(folders[i].parent)];
        nodes.push_back(parent->add_child(folders[i].name, int(i)));
    }
}

const tree_node_s* TreeModel::node_of(const QModelIndex& index)
{
    return static_cast<const tree_node_s*>(index.internalPointer());
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    // An invalid parent stands for the root.
    const tree_node_s* parent_node = parent.isValid() ? node_of(parent) : &root;
    if (row >= parent_node->children.size())
        return {};
    return createIndex(row, column, parent_node->children[row]);
}

QModelIndex TreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    tree_node_s* parent_node = node_of(index)->parent;
    // Top-level nodes report the invalid index as their parent, as Qt expects.
    if (parent_node == &root || !parent_node)
        return {};
    // The parent's row is found by a linear search of the grandparent's children.
    const int row = int(parent_node->parent->children.indexOf(parent_node));
    return createIndex(row, 0, parent_node);
}

int TreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const tree_node_s* node = parent.isValid() ? node_of(parent) : &root;
    return int(node->children.size());
}

int TreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DecorationRole)
        return QIcon(QStringLiteral(":/images/recovery/folder.png"));
    if (role == Qt::DisplayRole)
        return node_of(index)->name;
    if (role == Qt::CheckStateRole && ticks_ && node_of(index)->folder >= 0)
        return ticks_->folder_state(size_t(node_of(index)->folder));
    return {};
}

bool TreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || !ticks_ || node_of(index)->folder < 0)
        return false;
    // Any state but Checked, PartiallyChecked included, unticks the folder.
    ticks_->set_folder(size_t(node_of(index)->folder), value.value<Qt::CheckState>() == Qt::Checked);
    // Ticking one folder can change folders above and below it, so every node is refreshed.
    refresh_ticks();
    emit ticks_changed();
    return true;
}

// Every folder above and below the ticked one may change: one signal for
// each node's children.
void TreeModel::refresh_ticks()
{
    // Walks the tree with an explicit stack, emitting one dataChanged per node that has children.
    QList<QModelIndex> parents = {QModelIndex()};
    while (!parents.isEmpty()) {
        const QModelIndex parent = parents.takeLast();
        const int count = rowCount(parent);
        if (count == 0)
            continue;
        emit dataChanged(index(0, 0, parent), index(count - 1, 0, parent), {Qt::CheckStateRole});
        for (int row = 0; row < count; ++row)
            parents.append(index(row, 0, parent));
    }
}

QVariant TreeModel::headerData(int, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return root.name;
    return {};
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (ticks_ && node_of(index)->folder >= 0)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

recovery_model_c::recovery_model_c(std::vector<recovery_item_s>* page_rows, QObject* parent)
    : QAbstractTableModel(parent), rows(page_rows)
{
}

int recovery_model_c::rowCount(const QModelIndex& parent) const
{
    // A flat table: no row has children.
    return parent.isValid() ? 0 : int(rows->size());
}

int recovery_model_c::columnCount(const QModelIndex&) const
{
    return 5;
}

QVariant recovery_model_c::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(rows->size()))
        return {};
    return QVariant::fromValue((*rows)[size_t(index.row())]);
}

QVariant recovery_model_c::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return QStringLiteral("checkbox");
    case 1: return lang_text("recovery_name");
    case 2: return lang_text("drive_size");
    case 3: return lang_text("recovery_date1");
    case 4: return lang_text("recovery_date2");
    }
    return {};
}

void recovery_model_c::set_checked(int row, bool value)
{
    if (row < 0 || row >= int(rows->size()))
        return;
    (*rows)[size_t(row)].checked = value;
    // Only the tick column of that row is repainted.
    emit dataChanged(index(row, 0), index(row, 0));
}

void recovery_model_c::refresh_checks()
{
    if (!rows->empty())
        emit dataChanged(index(0, 0), index(int(rows->size()) - 1, 0));
}

namespace {

// Orders two rows by a column's key: negative, zero or positive.
int compare_rows(const recovery_item_s& a, const recovery_item_s& b, int column)
{
    // Uses only operator<, so both sizes and dates compare with it.
    auto three_way = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    case 1: return QString::compare(a.name, b.name, Qt::CaseSensitive);
    case 2: return three_way(a.size, b.size);
    case 3: return three_way(a.date1, b.date1);
    case 4: return three_way(a.date2, b.date2);
    }
    return 0;
}

} // namespace

void recovery_model_c::sort_by_column(int column)
{
    if (column < 0 || column > 4)
        return;
    // Flags start false, so the first request for a column sorts it ascending; column 0 flips its
    // flag but is never sorted.
    const bool ascending = sort_ascending[column] = !sort_ascending[column];
    if (column > 0)
        std::sort(rows->begin(), rows->end(),
                  [column, ascending](const recovery_item_s& a, const recovery_item_s& b) {
                      const int order = compare_rows(a, b, column);
                      // Descending just reverses the test; std::sort is not stable, so rows with
                      // equal keys may change order.
                      return ascending ? order < 0 : order > 0;
                  });
    emit dataChanged(index(0, 0), index(int(rows->size()) - 1, 4));
}
