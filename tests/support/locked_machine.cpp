/*
 * Builds a fake machine's sysfs, proc, dev and udev trees under a scratch folder. The constructor
 * writes one 1 GiB disk with three partitions, udev data for two of them, and a mountinfo line for
 * sda1, then creates a sparse disk node that nobody may open. install() points a linux_backend at
 * these roots, using a udisks callback that counts each request and refuses it. The machine must
 * outlive the installed backend, because the callback captures this.
 */
#include "locked_machine.h"

#include "platform/device_table.h"
#include "platform/linux_backend.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace test_support {

namespace {

struct partition {
    const char* name;
    const char* number;
    // The partitions follow one another: sda2 starts at 206848 = 2048 + 204800, and sda3 starts at
    // 1255424 = 206848 + 1048576.
    const char* start; // 512-byte units, as sysfs counts
    const char* size;
    const char* dev;
};

const partition partitions[] = {
    {"sda1", "1", "2048", "204800", "8:1"},
    {"sda2", "2", "206848", "1048576", "8:2"},
    {"sda3", "3", "1255424", "8192", "8:3"},
};

} // namespace

locked_machine::locked_machine(const scratch_dir& dir)
    : roots{dir.path() / "sys", dir.path() / "proc", dir.path() / "dev", dir.path() / "run" / "udev"},
      disk_node((roots.dev / "sda").string()),
      mounted_folder(dir.file("mnt"))
{
    const fs::path block = roots.sys / "block" / "sda";
    // 2097152 sectors of 512 bytes make 1 GiB, the same size given to the disk node below.
    write_line(block / "size", "2097152");
    write_line(block / "removable", "0");
    write_line(block / "queue" / "logical_block_size", "512");
    write_line(block / "dev", "8:0");
    for (const partition& p : partitions) {
        write_line(block / p.name / "partition", p.number);
        write_line(block / p.name / "start", p.start);
        write_line(block / p.name / "size", p.size);
        write_line(block / p.name / "dev", p.dev);
    }
    write_line(roots.run_udev / "data" / "b8:1", "E:ID_FS_TYPE=ext4\nE:ID_FS_LABEL=root");
    write_line(roots.run_udev / "data" / "b8:2", "E:ID_FS_TYPE=crypto_LUKS");
    fs::create_directories(mounted_folder);
    // The mountinfo line names device 8:1, matching sda1's dev file, so the mount can be tied to
    // that partition.
    write_line(roots.proc / "self" / "mountinfo",
               "21 1 8:1 / " + mounted_folder + " rw,relatime shared:1 - ext4 /dev/sda1 rw");
    fs::create_directories(roots.dev);
    make_sparse_file(disk_node, 2097152ULL * 512);
    // With no permission bits set, opening the node fails for any user without root's file-mode
    // overrides.
    fs::permissions(disk_node, fs::perms::none);
}

void locked_machine::install()
{
    // Every request to udisks2 increments udisks_asked and gets the same refusal.
    platform::set_backend(std::make_unique<platform::linux_backend>(roots, [this](const std::string&, bool) {
        ++udisks_asked;
        return platform::udisks_reply{-1, "Not authorized to perform operation", true};
    }));
}

} // namespace test_support
