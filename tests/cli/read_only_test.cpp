// Every command that only reads, over disk images whose files are read-only
// (mode 0444), the recovery disk rescued with a ddrescue map: each command
// succeeds and every image and map is, byte for byte, what it was.
#include "cli_runner.h"
#include "damaged_image.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using test_support::scratch_dir;

namespace {

// sha256sum reads the file from stdin, so its output depends on the content alone, not the path.
std::string checksum(const std::string& path)
{
    return test_support::output_of("sha256sum < '" + path + "'");
}

} // namespace

TEST(read_only_commands, leave_read_only_images_as_they_were)
{
    // Each listed program is needed by the demo tools or by checksum; the first one missing skips
    // the test.
    if (const std::string tool =
            test_support::missing_program({"mkfs.fat", "mcopy", "sfdisk", "convert", "python3", "sha256sum"});
        !tool.empty())
        return test_support::skip_missing(tool);
    scratch_dir dir;
    const std::string lost = dir.file("lost.img"), volumes = dir.file("volumes.img");
    const std::string sample = std::string(ZORVANE_TEST_DATA) + "/ntfs-lastaccess.raw.gz";
    ASSERT_EQ(test_support::run(std::string(ZORVANE_DEMO_TOOL) + " '" + lost + "' '" + sample + "'"), 0);
    ASSERT_EQ(test_support::run(std::string(ZORVANE_DEMO_VOLUMES_TOOL) + " '" + volumes + "' '" + sample +
                                "' >/dev/null"),
              0);
    // The last sector lies outside every volume: only the partition search meets it.
    const uint64_t size = std::filesystem::file_size(volumes);
    // The map marks one sector, the image's last, so the command that reads the map meets it.
    std::ofstream(volumes + ".map") << test_support::ddrescue_mapfile(size, {{size / 512 - 1, size / 512}});
    const std::vector<std::string> files = {lost, volumes, volumes + ".map"};
    std::vector<std::string> before;
    for (const std::string& f : files) {
        // With the default replace option the mode becomes exactly 0444, and the checksums are
        // taken after that change.
        std::filesystem::permissions(f, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
        before.push_back(checksum(f));
    }

    // The save file goes in the writable scratch folder, not beside the read-only images.
    const QString sav = QString::fromStdString(dir.file("deep.sav"));
    const auto to = [&](const char* name) { return QString::fromStdString(dir.file(name)); };
    // Order matters: the deep scan saves the file that load and recover --from then read.
    const QStringList commands[] = {
        {"disks"},
        {"volumes", "--json"},
        {"find-partitions", "0"},
        {"find-partitions", "1", "--json"},
        {"scan", "2"},
        {"scan", "3", "--json"},
        {"scan", "4", "--deep", "--save", sav},
        {"load", sav},
        {"recover", "2", "--all", "--to", to("fat")},
        {"recover", "3", "--all", "--to", to("ntfs")},
        {"recover", "--from", sav, "--all", "--to", to("deep")},
    };
    for (const QStringList& command : commands) {
        // Both images are given as disks, so the volume numbers span the two images.
        const cli_result r = run_cli(command, {lost, volumes});
        EXPECT_EQ(r.status, 0) << command.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    // Any write through a command, even a change that reverts its own bytes, would show here as a
    // changed checksum.
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(checksum(files[i]), before[i]) << files[i];
}
