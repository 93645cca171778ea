// What kind of image a disk image file is, told by its content: raw bytes,
// or one of the container formats forensic and virtual-machine tools write.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

enum class image_kind { raw, split_raw, ewf, vhd, vhdx, qcow, vmdk };

// The container format whose signature the file's first bytes (`head`) or,
// for a fixed VHD, whose footer in its last 512 bytes (`tail`) hold; raw
// when none does.
image_kind container_kind(std::span<const uint8_t> head, std::span<const uint8_t> tail);

// The kind of the image file at `path`: its content's, or a split raw image
// when raw bytes are named as the first part of a set ("disk.001").
image_kind image_kind_of(const std::string& path);

// "EnCase image", as a disk's description names it; empty for raw.
std::string image_kind_name(image_kind kind);

} // namespace platform
