// What the probe of each file system reads with: bounded volume reads, text of
// labels, and the free runs of bitmaps.
#pragma once

#include "platform/bytes/byte_source.h"
#include "platform/fs/probe.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::detail {

// Large reads are split so that a huge FAT or bitmap never needs one huge buffer.
constexpr size_t chunk_bytes = size_t(1) << 20;

// The label and bitmap entries lie at the start of the root directory; a chain is
// followed no further than a directory of 65,536 entries reaches.
constexpr uint64_t root_scan_bytes = 65536 * 32;

inline uint64_t root_scan_clusters(uint64_t cluster_bytes)
{
    return std::max<uint64_t>(1, root_scan_bytes / cluster_bytes);
}

// Reads inside the volume only; every offset and length from disk passes here.
class volume_reader {
public:
    explicit volume_reader(byte_source& source) : source_(source), volume_bytes_(source.size()) {}

    bool read(uint64_t offset, void* buffer, size_t length) const
    {
        if (offset > volume_bytes_ || length > volume_bytes_ - offset)
            return false;
        return source_.read(offset, buffer, length);
    }
    bool read(uint64_t offset, std::vector<uint8_t>& buffer) const
    {
        return read(offset, buffer.data(), buffer.size());
    }
    uint64_t volume_bytes() const { return volume_bytes_; }
    // The volume itself, for a parser that reads no further than its own structures.
    byte_source& source() const { return source_; }

private:
    byte_source& source_;
    uint64_t volume_bytes_;
};

void append_utf8(std::string& out, uint32_t c);

// A label field of `length` bytes up to its first NUL, as Linux file systems
// store it (UTF-8).
std::string fixed_text(const uint8_t* p, size_t length);

// A serial number or UUID field as lowercase hex of its bytes in order;
// empty when all of them are zero, which is no serial.
std::string serial_text(const uint8_t* p, size_t length);

// UTF-16LE as stored by NTFS and exFAT; unpaired surrogates become U+FFFD.
std::string utf16le_to_utf8(const uint8_t* p, size_t units);

// Adds a run at the end of `runs`, joined to the last one when it follows on.
void append_run(std::vector<byte_run>& runs, uint64_t offset, uint64_t length);
// Adds the units whose bits are clear among the first `bits` bits of a
// bitmap, bit 0 standing for unit `first`, each unit `unit_bytes` long.
void append_clear_bit_runs(std::vector<byte_run>& runs, const uint8_t* p, uint64_t bits, uint64_t first,
                           uint64_t unit_bytes);

// One file system's probe: true, with `info` filled in, when the volume holds
// that file system. `boot_sector` is the volume's first 512 bytes.
using file_system_probe = bool (*)(const volume_reader& volume, const uint8_t* boot_sector,
                                   fs_info& info);

bool probe_ntfs(const volume_reader& volume, const uint8_t* boot_sector, fs_info& info);
bool probe_exfat(const volume_reader& volume, const uint8_t* boot_sector, fs_info& info);
bool probe_fat(const volume_reader& volume, const uint8_t* boot_sector, fs_info& info);

// The free stretches of a volume of that file system, as free_runs gives
// them; false when the volume holds another or they cannot all be read.
bool ntfs_free_runs(const volume_reader& volume, const uint8_t* boot_sector, std::vector<byte_run>& runs);
bool fat_free_runs(const volume_reader& volume, const uint8_t* boot_sector, std::vector<byte_run>& runs);

} // namespace platform::detail
