/*
 * Decompresses LZNT1 data into a caller's buffer. lznt1_decompress reads a 2-byte header for each
 * chunk and places the chunk's output at the next 4096-byte boundary of `out`, either copied as it
 * is or expanded by decompress_chunk. Output bytes that a short chunk does not fill keep their
 * previous contents.
 */
#include "lznt1.h"

#include "platform/bytes/little_endian.h"

#include <cstring>

namespace ntscan {

namespace {

constexpr size_t chunk_bytes = 4096;

// One compressed chunk into `out` (at most 4096 bytes).
bool decompress_chunk(std::span<const uint8_t> in, std::span<uint8_t> out)
{
    size_t i = 0, pos = 0;
    while (i < in.size() && pos < out.size()) {
        // Each tag byte governs the next eight items, low bit first: 0 is a literal byte and 1 is
        // a two-byte back-reference.
        uint8_t tags = in[i++];
        for (int bit = 0; bit < 8 && i < in.size() && pos < out.size(); ++bit, tags >>= 1) {
            if (!(tags & 1)) {
                out[pos++] = in[i++];
                continue;
            }
            if (i + 2 > in.size()) return false;
            uint16_t token = platform::le16(&in[i]);
            i += 2;
            // The split between offset and length bits moves with the position.
            if (pos == 0) return false;
            unsigned length_mask = 0xFFF, offset_shift = 12;
            // Example: at pos 100 the loop runs three times, giving mask 0x1FF and shift 9. Token
            // 0x1234 then means offset (0x1234 >> 9) + 1 = 10 and length 52 + 3 = 55.
            for (size_t p = pos - 1; p >= 0x10; p >>= 1) {
                length_mask >>= 1;
                --offset_shift;
            }
            size_t offset = (token >> offset_shift) + 1;
            size_t length = (token & length_mask) + 3;
            // A reference reaching before the chunk's start is rejected.
            if (offset > pos) return false;
            // Copying byte by byte lets a reference overlap its own output and repeat a short
            // pattern.
            for (size_t k = 0; k < length && pos < out.size(); ++k, ++pos) out[pos] = out[pos - offset];
        }
    }
    return true;
}

} // namespace

bool lznt1_decompress(std::span<const uint8_t> in, std::span<uint8_t> out)
{
    size_t i = 0, chunk_start = 0;
    while (i + 2 <= in.size() && chunk_start < out.size()) {
        uint16_t header = platform::le16(&in[i]);
        // A zero header ends the stream with success.
        if (header == 0) return true;
        // The low 12 bits hold the chunk's stored size minus one, and bit 15 marks it compressed.
        size_t size = (header & 0x0FFF) + 1;
        i += 2;
        if (size > in.size() - i) return false;
        std::span<const uint8_t> data = in.subspan(i, size);
        std::span<uint8_t> target = out.subspan(chunk_start, std::min(chunk_bytes, out.size() - chunk_start));
        if (header & 0x8000) {
            if (!decompress_chunk(data, target)) return false;
        } else {
            std::memcpy(target.data(), data.data(), std::min(data.size(), target.size()));
        }
        i += size;
        // The next chunk always starts a full 4096 bytes on, however much this one produced.
        chunk_start += chunk_bytes;
    }
    return true;
}

} // namespace ntscan
