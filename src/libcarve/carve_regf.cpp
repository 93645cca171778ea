// Windows registry hives: the base block's XOR checksum proves it, and its
// hive bins size gives the file's; the bins ("hbin", each telling its own
// offset and size) must fill that size exactly.
#include "libcarve/carver.h"
#include "platform/bytes/little_endian.h"

#include <cstring>

namespace libcarve {

namespace {

constexpr uint64_t base_block = 4096;
constexpr uint64_t bin_unit = 4096;

// The XOR of the block's first 127 words, 0 and all ones being kept apart.
bool checksum_holds(const uint8_t* p)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < 508; i += 4)
        sum ^= platform::le32(p + i);
    if (sum == 0xFFFFFFFF)
        sum = 0xFFFFFFFE;
    else if (sum == 0)
        sum = 1;
    return sum == platform::le32(p + 508);
}

bool header(const uint8_t* p, size_t n)
{
    return n >= 512 && std::memcmp(p, "regf", 4) == 0 && platform::le32(p + 20) == 1 && checksum_holds(p);
}

constexpr uint32_t max_bins = 1 << 20;

found_file measure(reader& r)
{
    const uint64_t data_size = r.le32(40);
    if (!r || data_size == 0 || data_size % bin_unit != 0 || !r.has(0, base_block + data_size))
        return {};
    uint64_t at = 0;
    for (uint32_t i = 0; i < max_bins && at < data_size; ++i) {
        const uint64_t size = r.le32(base_block + at + 8);
        if (!r.equals(base_block + at, "hbin") || r.le32(base_block + at + 4) != at || size == 0 ||
            size % bin_unit != 0 || size > data_size - at)
            return {};
        at += size;
    }
    return at == data_size && r ? found_file{base_block + data_size, "regf"} : found_file{};
}

constexpr const char* extensions[] = {"regf"};

} // namespace

extern const carver regf_carver{"regf", "r", extensions, header, measure, nullptr, 2ULL << 30};

} // namespace libcarve
