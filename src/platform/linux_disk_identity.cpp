/*
 * Builds a disk's identity from its sysfs folder and its udev properties, and compares the
 * identity recorded at listing with what a node stands for now. identity_now resolves a node to
 * its sysfs folder through its device number, and replacement turns any difference into the text
 * that follows the disk's name in an error.
 */
#include "platform/linux_disk_identity.h"

#include "platform/sysfs_text.h"
#include "platform/udev_properties.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace platform::detail {

namespace {

std::string first_known(std::initializer_list<std::string> candidates)
{
    // The first nonempty candidate in argument order wins, so sysfs values take priority over udev
    // ones; all empty gives empty.
    for (const std::string& c : candidates)
        if (!c.empty())
            return c;
    return {};
}

// The disk whose sysfs folder is `dir` and whose node is /dev/<name>.
disk_identity identity_at(const linux_roots& roots, const fs::path& dir, const std::string& name)
{
    disk_identity id;
    id.node = (roots.dev / name).string();
    id.number = read_line(dir / "dev");
    id.size = read_number(dir / "size") * 512; // sysfs counts 512-byte units
    auto udev = udev_properties(roots.run_udev, id.number);
    id.serial = first_known({read_line(dir / "device" / "serial"), read_line(dir / "device" / "wwid"),
                             read_line(dir / "wwid"), udev["ID_SERIAL"], udev["ID_WWN"]});
    id.model = first_known({read_line(dir / "device" / "model"), read_line(dir / "device" / "name"),
                            read_line(dir / "loop" / "backing_file"), udev["ID_MODEL"]});
    return id;
}

// "/dev/sdb (8:16)", with the serial number and the size where they tell the
// two apart.
std::string described(const disk_identity& id, const disk_identity& other)
{
    std::string text = id.node + " (" + id.number;
    // Serial and size appear only where they differ: for 8:16 against 8:32 with equal serial and
    // size, the text is "/dev/sdb (8:16)".
    if (id.serial != other.serial)
        text += ", serial " + (id.serial.empty() ? std::string("unknown") : id.serial);
    if (id.size != other.size)
        text += ", " + std::to_string(id.size) + " bytes";
    return text + ")";
}

} // namespace

disk_identity identity_of(const linux_roots& roots, const std::string& name)
{
    return identity_at(roots, roots.sys / "block" / name, name);
}

disk_identity identity_now(const linux_roots& roots, const std::string& node)
{
    struct stat st;
    // A node that cannot be stat'ed yields an empty number, which replacement reports as gone.
    if (::stat(node.c_str(), &st) != 0)
        return {node, {}};
    if (!S_ISBLK(st.st_mode))
        return identity_of(roots, fs::path(node).filename().string());
    const std::string number =
        std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
    std::error_code ec;
    // <sys>/dev/block/M:m links to the device's folder, whose last component is the kernel's name
    // for it; if it cannot be resolved, the node's own file name is used.
    const fs::path dir = fs::canonical(roots.sys / "dev" / "block" / number, ec);
    disk_identity id = identity_of(roots, (ec ? fs::path(node) : dir).filename().string());
    // The number comes from the node itself, not from sysfs, so a node now standing for another
    // device shows a different number.
    id.number = number;
    return id;
}

std::string replacement(const disk_identity& listed, const disk_identity& now)
{
    if (now.number.empty())
        return "is gone: " + listed.node + " (" + listed.number + ") was removed after the disks were listed";
    // A size of 0 now means no medium and is no difference; only a nonzero, different size counts
    // as another medium.
    const bool other_medium = now.size != 0 && now.size != listed.size;
    if (now.number == listed.number && now.serial == listed.serial && !other_medium)
        return {};
    disk_identity shown = now;
    // When only the number or serial differs, the listed size is copied in so neither description
    // prints a size.
    if (!other_medium)
        shown.size = listed.size;
    return "is now " + described(shown, listed) + ", not " + described(listed, shown) +
           " as when the disks were listed";
}

} // namespace platform::detail
