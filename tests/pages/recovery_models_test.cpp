// The recovery page's models: sort and check rules of the file table, the
// folder tree's structure, and trees far deeper than a stack.
#include "kept_entry.h"
#include "pages/recovery_models.h"

#include <QIcon>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

namespace {

// Builds a table row with only the name, size and both dates set; every other field keeps the
// default of recovery_item_s.
recovery_item_s row(const char* name, uint64_t size, int64_t date1, int64_t date2)
{
    recovery_item_s item;
    item.name = QString::fromUtf8(name);
    item.size = size;
    item.date1 = date1;
    item.date2 = date2;
    return item;
}

// The model sorts the vector it was given in place, so reading the names back in vector order
// shows the order a sort left.
QStringList names(const std::vector<recovery_item_s>& rows)
{
    QStringList out;
    for (const recovery_item_s& r : rows)
        out << r.name;
    return out;
}

// Given unsorted as b, B, a, C, which is also the order column 0 must leave alone.
std::vector<recovery_item_s> sample_rows()
{
    // Sizes above 2^63 must sort as unsigned; dates as signed.
    return {row("b", 10, 0, 5), row("B", 0x8000000000000000ull, -1, 2), row("a", 3, 100, -7),
            row("C", 10000, INT64_MIN, 0)};
}

// Judging by the expected orders, column 1 sorts by name, 2 by size, 3 by date1 and 4 by date2;
// requests is how many times that column is asked in a row.
struct sort_case {
    int column;
    int requests;
    QStringList expected;
};

class table_sort : public testing::TestWithParam<sort_case> {};

// The first request on a column sorts ascending and each further one flips it, so odd counts give
// ascending and even counts descending. For example, size over two requests gives B (2^63), C
// (10000), b (10), a (3).
TEST_P(table_sort, alternates_from_ascending)
{
    std::vector<recovery_item_s> rows = sample_rows();
    recovery_model_c model(&rows);
    for (int i = 0; i < GetParam().requests; ++i)
        model.sort_by_column(GetParam().column);
    EXPECT_EQ(names(rows), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    columns, table_sort,
    testing::Values(
        // UTF-16 code units: upper case before lower case.
        sort_case{1, 1, {"B", "C", "a", "b"}}, sort_case{1, 2, {"b", "a", "C", "B"}},
        sort_case{1, 3, {"B", "C", "a", "b"}}, sort_case{2, 1, {"a", "b", "C", "B"}},
        sort_case{2, 2, {"B", "C", "b", "a"}}, sort_case{3, 1, {"C", "B", "b", "a"}},
        sort_case{4, 1, {"a", "C", "B", "b"}},
        // Column 0 has no key: nothing moves.
        sort_case{0, 1, {"b", "B", "a", "C"}}));

// Column 2 in between does not reset column 1: its next request is its second, so it sorts
// descending.
TEST(table_model, directions_are_kept_per_column)
{
    std::vector<recovery_item_s> rows = sample_rows();
    recovery_model_c model(&rows);
    model.sort_by_column(1); // name ascending
    model.sort_by_column(2); // size ascending
    model.sort_by_column(1); // name descending: its own second request
    EXPECT_EQ(names(rows), (QStringList{"b", "a", "C", "B"}));
}

// Rows 4 and -1 lie outside the four rows and send no dataChanged; the one signal names row 2,
// column 0. After the sort, count_if confirms that exactly one row still carries a tick.
TEST(table_model, checks_travel_with_their_rows)
{
    std::vector<recovery_item_s> rows = sample_rows();
    recovery_model_c model(&rows);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.set_checked(2, true); // "a"
    model.set_checked(4, true); // outside: nothing
    model.set_checked(-1, true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(2, 0));
    model.sort_by_column(1);
    EXPECT_EQ(rows[2].name, "a");
    EXPECT_TRUE(rows[2].checked);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](auto& r) { return r.checked; }), 1);
}

// Every column hands out the whole recovery_item_s under DisplayRole; other roles give nothing. An
// index made before the vector shrank reads as invalid instead of past its end.
TEST(table_model, hands_whole_rows_and_nothing_outside)
{
    std::vector<recovery_item_s> rows = sample_rows();
    recovery_model_c model(&rows);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(model.data(model.index(1, column), Qt::DisplayRole).value<recovery_item_s>().size,
                  0x8000000000000000ull);
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::EditRole).isValid());
    const QModelIndex last = model.index(3, 1);
    rows.resize(1); // a list rebuilt under an old model
    EXPECT_FALSE(model.data(last, Qt::DisplayRole).isValid());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "checkbox");
    EXPECT_FALSE(model.headerData(1, Qt::Vertical, Qt::DisplayRole).isValid());
}

// Even with no rows the sort sends dataChanged once, and its bottom-right index is invalid.
TEST(table_model, sorting_nothing_still_reports_a_change)
{
    std::vector<recovery_item_s> rows;
    recovery_model_c model(&rows);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.sort_by_column(3);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed[0][1].toModelIndex().isValid());
}

// The root node stays hidden, and its child "/" is the only top row, with no valid parent. The
// model has one column, so column 1 and rows past the last child give invalid indexes.
TEST(tree_model, indexes_follow_the_nodes)
{
    TreeModel model;
    tree_node_s* top = model.root_node()->add_child("/", 0);
    tree_node_s* a = top->add_child("a", 1);
    tree_node_s* b = top->add_child("b", 2);
    b->add_child("b1", 3);

    const QModelIndex slash = model.index(0, 0);
    ASSERT_TRUE(slash.isValid());
    EXPECT_FALSE(model.parent(slash).isValid());
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rowCount(slash), 2);
    const QModelIndex b_index = model.index(1, 0, slash);
    EXPECT_EQ(model.data(b_index, Qt::DisplayRole).toString(), "b");
    EXPECT_EQ(TreeModel::node_of(b_index), b);
    const QModelIndex b1 = model.index(0, 0, b_index);
    EXPECT_EQ(model.parent(b1), b_index);
    EXPECT_EQ(model.parent(model.index(0, 0, slash)).row(), 0);
    EXPECT_EQ(TreeModel::node_of(model.index(0, 0, slash)), a);
    EXPECT_FALSE(model.index(2, 0, slash).isValid());
    EXPECT_FALSE(model.index(0, 1, slash).isValid());
    EXPECT_EQ(model.flags(b1), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(model.flags({}), Qt::NoItemFlags);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Title");
    EXPECT_FALSE(model.data(b1, Qt::DecorationRole).value<QIcon>().isNull());
}

// A directory chain as deep as a crafted FAT volume can make it.
recovered_entries directory_chain(uint32_t depth)
{
    // Cluster 2 hangs from the root (0) and each later cluster from the one before it; the last
    // entry, flagged false, sits under the deepest folder. With depth 2 that gives folders 2 and 3
    // and the entry 4 under 3. link_entries runs before mark_entries, as both tests here call
    // them.
    recovered_entries entries;
    add_root(entries, 0x10);
    for (int64_t cluster = 2; cluster < depth + 2; ++cluster)
        entries.by_key.insert(cluster, kept_entry(cluster, cluster == 2 ? 0 : cluster - 1, true, u"d"));
    entries.by_key.insert(depth + 2, kept_entry(depth + 2, depth + 1, false, u""));
    link_entries(entries);
    mark_entries(entries);
    return entries;
}

// Runs `work` on a thread with a small stack, where a walk that recursed
// once per level would overflow long before the end.
void on_small_stack(const std::function<void()>& work)
{
    // The stack size has to be set before start(); wait() blocks until the work returns, and the
    // unique_ptr then deletes the finished thread.
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->setStackSize(256 * 1024);
    thread->start();
    thread->wait();
}

// levels counts the nodes from "/" down that have a child. These are "/" and every folder but the
// deepest, depth in all. With depth 2 that is "/" and folder 2.
TEST(tree_model, builds_and_frees_trees_deeper_than_the_stack)
{
    const uint32_t depth = 40000;
    const recovered_entries entries = directory_chain(depth);
    uint32_t levels = 0;
    on_small_stack([&] {
        const result_tree tree = result_tree::of_entries(entries);
        auto model = std::make_unique<TreeModel>();
        add_folders(*model, tree);
        for (const tree_node_s* node = model->root_node()->children[0]; !node->children.isEmpty();
             node = node->children[0])
            ++levels;
        // Freeing the model here keeps the destruction of all 40000 nodes on the small stack too.
        model.reset(); // must not recurse either
    });
    EXPECT_EQ(levels, depth);
}

// Folder 50 sits directly under the root with nothing below it. Children and has_files are cleared
// so that linking and marking are done again with it present. Only folder 2, which leads to the
// chain's file, should appear under "/".
TEST(tree_model, shows_only_folders_that_lead_to_files)
{
    recovered_entries entries = directory_chain(2);
    entries.by_key.insert(50, kept_entry(50, 0, true, u""));
    for (auto& e : entries.by_key)
        e.children.clear(), e.has_files = false;
    link_entries(entries);
    mark_entries(entries);
    const result_tree tree = result_tree::of_entries(entries);
    TreeModel model;
    add_folders(model, tree);
    const tree_node_s* slash = model.root_node()->children[0];
    ASSERT_EQ(slash->children.size(), 1);
    EXPECT_EQ(tree.folders()[size_t(slash->children[0]->folder)].id, 2);
}

} // namespace
