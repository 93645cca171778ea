#include "cli_runner.h"
#include "exfat_image_builder.h"
#include "fat_image_builder.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <string>

using test_support::scratch_dir;

namespace {

// A card's exFAT volume: the scan lists its deleted files with whole names
// under their folders, and recover writes them into the same folders.
TEST(exfat_scan, lists_and_recovers_deleted_files_by_their_whole_names)
{
    if (!test_support::have_program("mkfs.exfat"))
        return test_support::skip_missing("mkfs.exfat");
    scratch_dir dir;
    const std::string image_path = dir.file("card.img");
    exfat_image_builder image;
    ASSERT_TRUE(image.format(image_path, 8 << 20, 4096));
    exfat_image_builder::directory root = image.root();
    exfat_image_builder::directory dcim;
    image.add_folder(root, u"DCIM", dcim);
    // Below the photo, so that a new file takes its start once both are deleted.
    const auto reused = image.add_file(root, u"notes.txt", pattern(100, 2));
    const std::vector<uint8_t> photo = pattern(9000, 1);
    const auto photo_file = image.add_file(dcim, u"Birthday party 2025.jpg", photo);
    image.remove(reused);
    image.remove(photo_file);
    image.add_file(root, u"new.txt", pattern(100, 3)); // takes the start of notes.txt
    image.save();

    const cli_result scan = run_cli({"scan", "1", "--json"}, {image_path});
    ASSERT_EQ(scan.status, 0) << scan.err.constData();
    EXPECT_EQ(scan.json()["engine"].toString(), "exfat");
    std::map<std::string, std::pair<bool, bool>> rows; // path: deleted, overwritten
    for (const QJsonValue& folder : scan.json()["folders"].toArray())
        for (const QJsonValue& row : folder["files"].toArray())
            rows[(folder["path"].toString() + " " + row["name"].toString()).toStdString()] = {
                (row["attributes"].toInt() & 0x40) != 0, row["overwritten"].toBool()};
    const std::map<std::string, std::pair<bool, bool>> expected = {
        {"/ notes.txt", {true, true}}, {"/DCIM Birthday party 2025.jpg", {true, false}}};
    EXPECT_EQ(rows, expected);

    const std::string out = dir.file("out");
    const cli_result recover = run_cli({"recover", "1", "--all", "--to", QString::fromStdString(out)}, {image_path});
    ASSERT_EQ(recover.status, 0) << recover.err.constData();
    EXPECT_EQ(test_support::read_file(out + "/DCIM/Birthday party 2025.jpg"), photo);
}

} // namespace
