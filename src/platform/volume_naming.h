// Names for volumes. A volume is named after its content (volume_identity.h),
// so that a saved scan result finds it again wherever its disk is attached;
// one whose content cannot be read is named after where it lies, as every
// volume was before.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace platform::detail {

// "\\?\Volume{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}\" from the backing and
// the partition's start.
std::string place_name(const std::string& backing, uint64_t start);

// Names volumes for the life of one backend. A place (disk, start, length)
// keeps the name it was first given, so that a volume opened by the name it
// was listed under is still found after its first sectors change or fail;
// its content is read only then.
class volume_namer {
public:
    // The name of the volume at `place_name` of `length` bytes: after its
    // content identity, which `identity()` reads, or its place name where that
    // is empty (the content could not be read). A volume alike in content to
    // one named before it, a clone, is named after its identity and its place
    // together.
    std::string name(const std::string& place_name, uint64_t length,
                     const std::function<std::string()>& identity);

private:
    std::mutex mutex_;
    std::map<std::string, std::string> names_; // by place and length
    std::set<std::string> identities_;
};

// "\Device\HarddiskVolumeK".
std::string volume_device_name(unsigned k);

} // namespace platform::detail
