// The two models of the recovery page: the folder tree built from a scan's
// results, with a tick box on each folder, and the file table over the
// page's rows.
#pragma once

#include "recovery/file_ticks.h"
#include "recovery/recovery_item.h"
#include "recovery/result_tree.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <vector>

// One folder of the tree. `folder` points into the engine's results (an
// entry, or a group of record indexes) and stays valid until its reset.
struct tree_node_s {
    QList<tree_node_s*> children; // owned
    QString name;
    tree_node_s* parent = nullptr;
    int folder = -1; // the folder's index in the results' tree

    tree_node_s(const QString& node_name, tree_node_s* parent_node, int folder_index);
    // Deletes the whole subtree without recursing: a crafted volume may nest
    // folders deeper than the stack allows.
    ~tree_node_s();
    tree_node_s(const tree_node_s&) = delete;
    tree_node_s& operator=(const tree_node_s&) = delete;

    // Makes a child of this node and appends it.
    tree_node_s* add_child(const QString& child_name, int child_folder);
};

class TreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // With `ticks`, each folder shows a tick box: ticking it ticks every
    // file below it, and it shows partly ticked when some of them are.
    explicit TreeModel(file_ticks* ticks = nullptr, QObject* parent = nullptr);
    ~TreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    tree_node_s* root_node() { return &root; }
    static const tree_node_s* node_of(const QModelIndex& index);
    // Tells the views that the ticks changed, for every folder.
    void refresh_ticks();

signals:
    // A folder's tick box changed the ticks.
    void ticks_changed();

private:
    tree_node_s root;
    file_ticks* ticks_;
};

// A node for every folder of `tree` below the model's root, each below its
// parent in the tree's order.
void add_folders(TreeModel& model, const result_tree& tree);

class recovery_model_c : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit recovery_model_c(std::vector<recovery_item_s>* page_rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void set_checked(int row, bool value);
    // Tells the view that the rows' check marks changed.
    void refresh_checks();
    // Each request for a column flips its direction, the first one ascending.
    void sort_by_column(int column);

private:
    std::vector<recovery_item_s>* rows;
    bool sort_ascending[5] = {};
};
