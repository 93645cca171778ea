/*
 * Picks from <sys>/block the devices that are listed as disks and orders them, which fixes each
 * disk's index. A name is kept by its kind prefix and by sysfs attributes (size, hidden, a loop
 * device's backing file and read-only flag), then sorted by kind and, within a kind, in natural
 * order.
 */
#include "platform/linux_disk_listing.h"

#include "platform/sysfs_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace platform::detail {

namespace {

// Name prefixes of the disks listed, in listing order; loop devices last.
constexpr const char* disk_kinds[] = {"nvme", "sd", "mmcblk", "vd", "xvd", "hd", "loop"};
constexpr int no_kind = -1;

bool starts_with(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool ends_with(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int kind_of(const std::string& name)
{
    // The first matching prefix in disk_kinds order wins, and its index is also the kind's place
    // in the sort; "xvda" matches xvd, not vd, since the prefix must start at position 0.
    for (int k = 0; k < int(std::size(disk_kinds)); ++k)
        if (starts_with(name, disk_kinds[k]))
            return k;
    return no_kind;
}

// A snap: a loop device over a read-only squashfs image, which holds no
// user's data to recover.
bool is_snap(const fs::path& dir)
{
    const std::string backing = read_line(dir / "loop" / "backing_file");
    // A backing file named *.snap is enough; otherwise the device must be read-only and its file
    // must begin with the four bytes "hsqs", and a file that cannot be read leaves magic zeroed
    // and fails the compare.
    if (ends_with(backing, ".snap"))
        return true;
    if (read_number(dir / "ro") != 1)
        return false;
    char magic[4] = {};
    std::ifstream(backing, std::ios::binary).read(magic, sizeof magic);
    return std::memcmp(magic, "hsqs", sizeof magic) == 0;
}

bool is_listed(const std::string& name, const fs::path& dir)
{
    // A size of zero drops devices without a medium; hidden devices are dropped as well.
    if (kind_of(name) == no_kind || read_number(dir / "size") == 0 || read_number(dir / "hidden") != 0)
        return false;
    if (starts_with(name, "mmcblk"))
        return name.find("boot") == std::string::npos && name.find("rpmb") == std::string::npos;
    if (starts_with(name, "loop"))
        return fs::exists(dir / "loop" / "backing_file") && !is_snap(dir);
    return true;
}

// The run of digits or of other characters that starts at `at`.
std::string run_at(const std::string& text, size_t at)
{
    // Callers pass at < text.size().
    const bool digits = std::isdigit(static_cast<unsigned char>(text[at]));
    size_t end = at;
    while (end < text.size() && bool(std::isdigit(static_cast<unsigned char>(text[end]))) == digits)
        ++end;
    return text.substr(at, end - at);
}

} // namespace

bool natural_less(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        std::string x = run_at(a, i), y = run_at(b, j);
        i += x.size();
        j += y.size();
        const bool numbers = std::isdigit(static_cast<unsigned char>(x[0])) &&
                             std::isdigit(static_cast<unsigned char>(y[0]));
        if (numbers) {
            // Leading zeros go but one digit always stays: "007" becomes "7" and "000" becomes
            // "0", so sd01 and sd1 compare equal.
            x.erase(0, std::min(x.find_first_not_of('0'), x.size() - 1));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size() - 1));
        }
        // Shorter first: "2" before "10" as numbers, and "sdz" before "sdaa".
        if (x.size() != y.size())
            return x.size() < y.size();
        if (x != y)
            return x < y;
    }
    // When one name runs out, the one with less left is less: "sd" before "sd1"; equal names give
    // false.
    return a.size() - i < b.size() - j;
}

std::vector<std::string> listed_disk_names(const fs::path& sys_block)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A missing folder yields an empty list through ec.
    for (const auto& entry : fs::directory_iterator(sys_block, ec)) {
        const std::string name = entry.path().filename().string();
        if (is_listed(name, entry.path()))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int ka = kind_of(a), kb = kind_of(b);
        return ka != kb ? ka < kb : natural_less(a, b);
    });
    return names;
}

} // namespace platform::detail
