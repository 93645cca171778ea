/*
 * Makes the kernel's partitions match a table just written to a disk. It asks for a full reread
 * first. When the kernel refuses because partitions are busy, it compares what sysfs shows with
 * the table read back from the disk and deletes and adds only the partitions that differ. Then it
 * reads sysfs again to report whether all of them now match.
 */
#include "platform/linux_partition_reread.h"

#include "platform/file_bytes.h"
#include "platform/partition_table.h"
#include "platform/sysfs_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/blkpg.h>
#include <linux/fs.h>
#include <map>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::detail {

namespace {

struct extent {
    uint64_t start = 0;  // bytes
    uint64_t length = 0; // bytes
    // Two extents are equal only when start and length, both in bytes, are equal.
    bool operator==(const extent&) const = default;
};

// By partition number.
using partitions = std::map<uint32_t, extent>;

// What the kernel shows: the partition folders under the disk's sysfs folder,
// in 512-byte units whatever the disk's sectors.
partitions shown(const std::filesystem::path& sysfs_dir)
{
    partitions result;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sysfs_dir, ec)) {
        const std::filesystem::path number = entry.path() / "partition";
        // Only partition folders hold a "partition" file; the factor 512 turns sysfs units into
        // bytes so the map compares with on_disk's.
        if (std::filesystem::exists(number))
            result[uint32_t(read_number(number))] = {read_number(entry.path() / "start") * 512,
                                                     read_number(entry.path() / "size") * 512};
    }
    return result;
}

// The table now on the disk, as read_partition_table gives it; none when
// sector 0 cannot be read, lest every partition look gone.
std::optional<partitions> on_disk(const std::string& node, uint32_t sector_size)
{
    const std::unique_ptr<device_bytes> disk =
        file_bytes::open_disk(node, device::generic_read, device::normal, sector_size).bytes;
    uint8_t sector_0[512];
    // An unreadable sector 0 gives nullopt instead of an empty table.
    if (!disk || !disk->read(0, sector_0, sizeof sector_0))
        return std::nullopt;
    partitions result;
    for (const partition_entry& p : read_partition_table(*disk))
        if (p.start != 0) // a file system over the whole disk is no partition
            result[p.number] = {p.start, p.length};
    return result;
}

void blkpg(int fd, int op, uint32_t number, const extent& where)
{
    blkpg_partition part{};
    part.pno = int(number);
    // Start and length go to the kernel in bytes.
    part.start = (long long)where.start;
    part.length = (long long)where.length;
    blkpg_ioctl_arg arg{};
    arg.op = op;
    arg.datalen = sizeof part;
    arg.data = &part;
    // A partition in use refuses (EBUSY); the sysfs read-back tells.
    ::ioctl(fd, BLKPG, &arg);
}

table_reread replace_changed_partitions(int fd, const std::filesystem::path& sysfs_dir,
                                        const partitions& wanted)
{
    const partitions before = shown(sysfs_dir);
    // Deletions run before additions, so a partition whose extent changed frees its number and
    // range before it is added back with the new extent.
    for (const auto& [number, where] : before) {
        const auto kept = wanted.find(number);
        // A partition the table still holds with the same extent is left alone, even while in use.
        if (kept == wanted.end() || !(kept->second == where))
            blkpg(fd, BLKPG_DEL_PARTITION, number, where);
    }
    for (const auto& [number, where] : wanted) {
        const auto was = before.find(number);
        if (was == before.end() || !(was->second == where))
            blkpg(fd, BLKPG_ADD_PARTITION, number, where);
    }
    // Success is judged only by the read-back: an equal map means every change took.
    if (shown(sysfs_dir) == wanted)
        return {reread_outcome::per_partition, {}};
    return {reread_outcome::partly, "partitions of the disk are in use"};
}

} // namespace

table_reread reread_partition_table(const std::string& node, const std::filesystem::path& sysfs_dir,
                                    uint32_t sector_size)
{
    const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {reread_outcome::failed, node + ": " + std::strerror(errno)};
    // Exactly one branch below fills result, so the descriptor is closed once on every path.
    table_reread result;
    struct stat st;
    // A regular file, such as a fake tree's, gets not_a_block_device without any ioctl.
    if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode))
        result = {reread_outcome::not_a_block_device, {}};
    else if (::ioctl(fd, BLKRRPART) == 0)
        result = {reread_outcome::reread, {}};
    else if (errno != EBUSY)
        result = {reread_outcome::failed, node + ": " + std::strerror(errno)};
    else if (const std::optional<partitions> wanted = on_disk(node, sector_size))
        result = replace_changed_partitions(fd, sysfs_dir, *wanted);
    else
        result = {reread_outcome::failed, node + ": its partition table cannot be read back"};
    ::close(fd);
    return result;
}

} // namespace platform::detail
