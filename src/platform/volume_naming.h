// Names for volumes. A volume is named after its content (volume_identity.h),
// so that a saved scan result finds it again wherever its disk is attached;
// one whose content cannot be read is named after where it lies, as every
// volume was before.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace platform::detail {

// "\\?\Volume{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}\" from the backing and
// the partition's start.
std::string place_name(const std::string& backing, uint64_t start);

// Names the volumes of one listing, in the listing's order.
class volume_namer {
public:
    // The name of the next volume: after its content identity, or its place
    // name where the identity is empty (its content could not be read). A
    // volume alike in content to one named before it, a clone, is named
    // after its identity and its place together.
    std::string name(const std::string& identity, const std::string& place_name);

private:
    std::set<std::string> identities_;
};

// "\Device\HarddiskVolumeK".
std::string volume_device_name(unsigned k);

} // namespace platform::detail
