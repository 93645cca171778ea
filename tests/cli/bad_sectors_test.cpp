// A FAT volume rescued by ddrescue with bad sectors in its root directory
// and under a deleted file: the command line says how many sectors the scan
// could not read, in text and JSON, and names the file it wrote with zeros
// for them as damaged.
#include "cli_runner.h"
#include "damaged_image.h"
#include "fat_image_builder.h"
#include "test_support.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <fstream>

TEST(bad_sectors, the_scan_counts_them_and_recover_names_damaged_files)
{
    test_support::scratch_dir dir;
    const std::string image = dir.file("fat.img");
    fat_image_builder fat(4096, 1, 32);
    const auto sector_of = [&](const uint8_t* at) { return uint64_t(at - fat.bytes.data()) / 512; };
    put_short_entry(fat.root_entry(0), "\xE5" "X      TXT", 0x20, 20, 5);
    fat.write_file({10, 11}, pattern(2 * 512, 3));
    put_short_entry(fat.root_entry(16), "\xE5" "F      TXT", 0x20, 10, 2 * 512);
    fat.save(image);
    std::ofstream(image + ".map") << test_support::ddrescue_mapfile(
        fat.bytes.size(), {{sector_of(fat.root_entry(0)), sector_of(fat.root_entry(0)) + 1},
                           {sector_of(fat.cluster(11)), sector_of(fat.cluster(11)) + 1}});

    const cli_result json = run_cli({"scan", "1", "--json"}, {image});
    ASSERT_EQ(json.status, 3) << json.err.toStdString(); // done, with sectors unread
    EXPECT_EQ(json.json().object().value("unreadable_sectors").toInteger(), 1);
    const cli_result text = run_cli({"recover", "1", "--all", "--to", QString::fromStdString(dir.file("out"))}, {image});
    ASSERT_EQ(text.status, 3) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains("1 sector (512B) could not be read: the scan went past them\n")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("damaged: /#F.TXT (id 10): zeros stand where the volume could not be read\n"))
        << text.out.toStdString();
}
