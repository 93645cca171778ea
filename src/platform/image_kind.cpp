/*
 * Tells an image file's kind from its bytes. image_kind_of reads the file's first 64 and last 512
 * bytes, and container_kind matches them against known signatures. A file with none is raw, or
 * split raw when its name marks the first part of a set.
 */
#include "platform/image_kind.h"

#include "platform/device.h"
#include "platform/file_bytes.h"
#include "platform/split_bytes.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace platform {

namespace {

struct signature {
    std::string_view bytes;
    image_kind kind;
};

// Signatures that contain a NUL byte give their length, since a string_view built from the bare
// literal would end at the first NUL.
constexpr std::array<signature, 7> head_signatures{{
    {{"EVF\x09\x0d\x0a\xff\x00", 8}, image_kind::ewf},
    {{"EVF2\x0d\x0a\x81\x00", 8}, image_kind::ewf},
    {"vhdxfile", image_kind::vhdx},
    {"conectix", image_kind::vhd}, // a dynamic VHD's copy of its footer
    {"QFI\xfb", image_kind::qcow},
    {"KDMV", image_kind::vmdk},
    {"# Disk DescriptorFile", image_kind::vmdk},
}};

bool starts_with(std::span<const uint8_t> bytes, std::string_view prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                                                       [](char a, uint8_t b) { return uint8_t(a) == b; });
}

constexpr size_t footer_bytes = 512;

} // namespace

image_kind container_kind(std::span<const uint8_t> head, std::span<const uint8_t> tail)
{
    // Head signatures are tried in table order and the first match wins. The tail footer is tried
    // only after all of them.
    for (const signature& s : head_signatures)
        if (starts_with(head, s.bytes))
            return s.kind;
    if (tail.size() >= footer_bytes && starts_with(tail.last(footer_bytes), "conectix"))
        return image_kind::vhd;
    return image_kind::raw;
}

image_kind image_kind_of(const std::string& path)
{
    std::vector<uint8_t> head(64), tail(footer_bytes);
    size_t head_read = 0, tail_read = 0;
    if (const opened_bytes file = file_bytes::open_disk(path, device::generic_read, device::normal, 512);
        file.bytes) {
        const uint64_t size = file.bytes->size();
        file.bytes->read_some(0, head.data(), head.size(), head_read);
        // A file shorter than the footer leaves tail empty, so container_kind skips the footer
        // test. A file that cannot be opened leaves both head and tail empty and reads as raw.
        if (size >= footer_bytes)
            file.bytes->read_some(size - footer_bytes, tail.data(), tail.size(), tail_read);
    }
    head.resize(head_read);
    tail.resize(tail_read);
    const image_kind kind = container_kind(head, tail);
    return kind == image_kind::raw && is_first_split_part(path) ? image_kind::split_raw : kind;
}

std::string image_kind_name(image_kind kind)
{
    // In the order of image_kind.
    static constexpr std::array<const char*, 7> names{
        "", "split raw image", "EnCase image", "VHD image", "VHDX image", "QCOW image", "VMDK image"};
    return names[size_t(kind)];
}

} // namespace platform
