/*
 * Checks how scan results become recovery_item_s rows. to_recovery_item copies a recovered_entry's
 * key, size, attributes, name and dates into the item's columns, with date1 taken from the
 * modified time and date2 from the created time. file_rows names carved records by index and
 * extension and skips indexes that name no record. For a folder, file_rows lists only children
 * that are files and not hidden. The item type can also travel inside a QVariant.
 */
#include "recovery/recovery_item.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <cstring>

namespace {

TEST(recovery_item, entry_widens_unsigned_fields)
{
    recovered_entry e;
    // The values sit near the top of the 32-bit range, so any narrowing or sign extension in the
    // copy would change them.
    e.key = 0xFFFFFFF0ll;
    e.size = 0xFFFFFFFFu;
    e.modified = -86400;
    e.created = 1000;
    e.attributes = 0xE0; // deleted plus high bits: no sign extension
    e.name = "#PORT.DOC";
    const recovery_item_s item = to_recovery_item(e);
    EXPECT_EQ(item.name, "#PORT.DOC");
    EXPECT_EQ(item.size, 0xFFFFFFFFull);
    EXPECT_EQ(item.id, int64_t(0xFFFFFFF0ll));
    EXPECT_EQ(item.date1, -86400);
    EXPECT_EQ(item.date2, 1000);
    EXPECT_EQ(item.attributes, 0xE0u);
    // A new item starts unchecked.
    EXPECT_FALSE(item.checked);
}

TEST(recovery_item, entry_keeps_its_dates_in_column_order)
{
    recovered_entry e;
    e.key = 1234;
    e.size = 5;
    e.modified = 111;
    e.created = 222;
    e.accessed = 333;
    e.attributes = 0x82; // an NTFS deleted file
    // The name is built from UTF-16 code units and compared with the same text decoded from UTF-8,
    // so the item's name must keep the characters.
    e.name = QString::fromUtf16(u"\u00e9t\u00e9.txt");
    const recovery_item_s item = to_recovery_item(e);
    EXPECT_EQ(item.name, QString::fromUtf8("\xc3\xa9t\xc3\xa9.txt"));
    EXPECT_EQ(item.date1, 111);
    EXPECT_EQ(item.date2, 222);
    EXPECT_EQ(item.accessed, 333);
    EXPECT_EQ(item.id, 1234);
    EXPECT_EQ(item.attributes, 0x82u);
}

raw_file_s raw(int64_t index, const char* extension)
{
    raw_file_s r;
    r.index = index;
    r.size = 100 + index;
    // At most sizeof r.extension bytes are copied, so an eight-character type fills the field with
    // no terminator.
    std::memcpy(r.extension, extension, std::min(std::strlen(extension), sizeof r.extension));
    return r;
}

TEST(recovery_item, carved_files_are_named_by_discovery_number)
{
    const std::vector<raw_file_s> records = {raw(0, "jpg"), raw(1, "png"), raw(2, "jpg"),
                                             raw(3, "abcdefgh")};
    // Index 1 is missing from the list, and 4 and -1 name no record among the four, so three rows
    // remain.
    const auto rows = file_rows(records, {0, 2, 3, 4, -1}, {}, false);
    ASSERT_EQ(rows.size(), 3u) << "indexes outside the records give no row";
    EXPECT_EQ(rows[0].name, "00000000.jpg");
    EXPECT_EQ(rows[1].name, "00000002.jpg");
    EXPECT_EQ(rows[2].name, "00000003.abcdefgh") << "eight bytes, no terminator";
    EXPECT_EQ(rows[1].id, 2);
    EXPECT_EQ(rows[1].size, 102u);
    // Carved records carry no dates, so both date columns are zero.
    EXPECT_EQ(rows[1].date1, 0);
    EXPECT_EQ(rows[1].date2, 0);
}

TEST(recovery_item, file_rows_list_only_shown_files)
{
    recovered_entry folder, file, system, sub;
    file.key = 8;
    file.file = true;
    system.key = 6; // a record of the file system's own
    system.file = true;
    system.hidden = true;
    sub.key = 9;
    sub.directory = true;
    // Of the three children, one is a hidden file and one a directory, so only key 8 produces a
    // row.
    folder.children = {&file, &system, &sub};
    const auto rows = file_rows(folder);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 8);
}

TEST(recovery_item, travels_inside_a_variant_by_its_registered_name)
{
    // QMetaType::fromName finds the type only once it is registered under this exact name.
    EXPECT_TRUE(QMetaType::fromName("recovery_item_s").isValid());
    recovery_item_s item;
    item.name = "a";
    item.size = 7;
    const QVariant v = QVariant::fromValue(item);
    EXPECT_EQ(v.value<recovery_item_s>().size, 7u);
}

} // namespace
