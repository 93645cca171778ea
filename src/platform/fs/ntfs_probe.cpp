#include "platform/fs/probe_reading.h"

#include "platform/little_endian.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::detail {

namespace {

bool is_power_of_two(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }


struct ntfs_layout {
    uint32_t bytes_per_sector = 0;
    uint64_t cluster_bytes = 0;
    uint64_t cluster_count = 0;
    uint64_t mft_offset = 0;
    uint32_t record_bytes = 0;
};

bool read_ntfs_layout(const uint8_t* bs, ntfs_layout& n)
{
    if (std::memcmp(bs + 3, "NTFS    ", 8) != 0)
        return false;
    const uint32_t bps = le16(bs + 11);
    if (!is_power_of_two(bps) || bps < 256 || bps > 4096)
        return false;
    // Above 0x80 the byte is a negative power of two (clusters over 64 KiB).
    const uint8_t spc_raw = bs[13];
    const uint64_t spc = spc_raw <= 0x80 ? spc_raw : uint64_t(1) << std::min(256 - spc_raw, 31);
    if (!is_power_of_two(spc))
        return false;
    n.bytes_per_sector = bps;
    n.cluster_bytes = bps * spc;
    if (n.cluster_bytes > (uint64_t(1) << 31))
        return false;
    const uint64_t sectors = le64(bs + 0x28);
    if (sectors > UINT64_MAX / bps)
        return false;
    n.cluster_count = sectors / spc;
    const uint64_t mft_cluster = le64(bs + 0x30);
    if (mft_cluster > UINT64_MAX / n.cluster_bytes)
        return false;
    n.mft_offset = mft_cluster * n.cluster_bytes;
    const int8_t rec = int8_t(bs[0x40]);
    uint64_t record = rec > 0 ? uint64_t(rec) * n.cluster_bytes
                              : rec >= -31 ? uint64_t(1) << -rec : 0;
    if (!is_power_of_two(record) || record < 256 || record > 65536)
        return false;
    n.record_bytes = uint32_t(record);
    return n.cluster_count != 0;
}

// Reads an MFT record and undoes its update-sequence fixups; a torn record fails.
bool read_mft_record(const volume_reader& vol, const ntfs_layout& n, uint32_t number,
                     std::vector<uint8_t>& rec)
{
    rec.assign(n.record_bytes, 0);
    if (!vol.read(n.mft_offset + uint64_t(number) * n.record_bytes, rec))
        return false;
    if (std::memcmp(rec.data(), "FILE", 4) != 0)
        return false;
    const uint32_t usa_offset = le16(&rec[4]);
    const uint32_t usa_count = le16(&rec[6]);
    if (usa_count < 2 || n.record_bytes % (usa_count - 1) != 0)
        return false;
    const uint32_t stride = n.record_bytes / (usa_count - 1);
    if (stride < 256 || usa_offset + 2 * usa_count > n.record_bytes)
        return false;
    const uint16_t check = le16(&rec[usa_offset]);
    for (uint32_t i = 1; i < usa_count; ++i) {
        uint8_t* tail = &rec[i * stride - 2];
        if (le16(tail) != check)
            return false;
        std::memcpy(tail, &rec[usa_offset + 2 * i], 2);
    }
    return true;
}

struct attribute_view {
    const uint8_t* p = nullptr;
    uint32_t length = 0;
};

// The first unnamed attribute of `type` in a fixed-up record.
bool find_attribute(const std::vector<uint8_t>& rec, uint32_t type, attribute_view& out)
{
    const uint32_t in_use = std::min<uint32_t>(le32(&rec[0x18]), uint32_t(rec.size()));
    uint32_t pos = le16(&rec[0x14]);
    while (pos + 16 <= in_use) {
        const uint8_t* a = &rec[pos];
        const uint32_t a_type = le32(a);
        const uint32_t a_len = le32(a + 4);
        if (a_type == 0xFFFFFFFF || a_len < 16 || a_len > in_use - pos)
            return false;
        if (a_type == type && a[9] == 0) {
            out = {a, a_len};
            return true;
        }
        pos += a_len;
    }
    return false;
}

bool resident_value(const attribute_view& a, const uint8_t*& value, uint32_t& length)
{
    if (a.p[8] != 0 || a.length < 24)
        return false;
    length = le32(a.p + 16);
    const uint32_t offset = le16(a.p + 20);
    if (offset > a.length || length > a.length - offset)
        return false;
    value = a.p + offset;
    return true;
}

struct data_run {
    uint64_t offset = 0; // bytes on the volume; unused for sparse runs
    uint64_t length = 0; // bytes
    bool sparse = false;
};

// Decodes a non-resident attribute's run list; false on a malformed list or a
// run that leaves the volume.
bool decode_runs(const attribute_view& a, const ntfs_layout& n, uint64_t volume_bytes,
                 std::vector<data_run>& runs)
{
    if (a.p[8] == 0 || a.length < 64)
        return false;
    uint32_t pos = le16(a.p + 32);
    int64_t lcn = 0;
    while (pos < a.length && a.p[pos] != 0) {
        const uint32_t len_size = a.p[pos] & 0x0F;
        const uint32_t off_size = a.p[pos] >> 4;
        if (len_size == 0 || len_size > 8 || off_size > 8 ||
            pos + 1 + len_size + off_size > a.length)
            return false;
        uint64_t clusters = 0;
        for (uint32_t i = 0; i < len_size; ++i)
            clusters |= uint64_t(a.p[pos + 1 + i]) << (8 * i);
        uint64_t delta = 0;
        for (uint32_t i = 0; i < off_size; ++i)
            delta |= uint64_t(a.p[pos + 1 + len_size + i]) << (8 * i);
        if (off_size && off_size < 8 && (delta >> (8 * off_size - 1)) & 1)
            delta |= ~uint64_t(0) << (8 * off_size);
        if (clusters > volume_bytes / n.cluster_bytes)
            return false;
        data_run run;
        run.length = clusters * n.cluster_bytes;
        run.sparse = off_size == 0;
        if (!run.sparse) {
            lcn = int64_t(uint64_t(lcn) + delta); // wraps instead of overflowing
            if (lcn < 0 || uint64_t(lcn) > volume_bytes / n.cluster_bytes)
                return false;
            run.offset = uint64_t(lcn) * n.cluster_bytes;
            if (run.length > volume_bytes - run.offset)
                return false;
        }
        runs.push_back(run);
        pos += 1 + len_size + off_size;
    }
    return true;
}

// Free clusters from $Bitmap (record 6): every clear bit is a free cluster.
bool ntfs_free_clusters(const volume_reader& vol, const ntfs_layout& n, uint64_t& free)
{
    std::vector<uint8_t> rec;
    attribute_view data;
    if (!read_mft_record(vol, n, 6, rec) || !find_attribute(rec, 0x80, data))
        return false;
    uint64_t bits_left = n.cluster_count;
    free = 0;
    const uint8_t* value = nullptr;
    uint32_t value_length = 0;
    if (resident_value(data, value, value_length)) {
        if (uint64_t(value_length) * 8 < bits_left)
            return false;
        free = clear_bits(value, bits_left);
        return true;
    }
    std::vector<data_run> runs;
    if (!decode_runs(data, n, vol.volume_bytes(), runs))
        return false;
    std::vector<uint8_t> buf;
    for (const data_run& run : runs) {
        for (uint64_t done = 0; done < run.length && bits_left > 0;) {
            const uint64_t bytes = std::min<uint64_t>({run.length - done, chunk_bytes,
                                                       (bits_left + 7) / 8});
            const uint64_t bits = std::min(bits_left, bytes * 8);
            if (run.sparse) {
                free += bits;
            } else {
                buf.resize(size_t(bytes));
                if (!vol.read(run.offset + done, buf))
                    return false;
                free += clear_bits(buf.data(), bits);
            }
            bits_left -= bits;
            done += bytes;
        }
    }
    return bits_left == 0;
}

// $VOLUME_NAME of $Volume (record 3).
std::string ntfs_label(const volume_reader& vol, const ntfs_layout& n)
{
    std::vector<uint8_t> rec;
    attribute_view name;
    const uint8_t* value = nullptr;
    uint32_t length = 0;
    if (!read_mft_record(vol, n, 3, rec) || !find_attribute(rec, 0x60, name) ||
        !resident_value(name, value, length))
        return {};
    return utf16le_to_utf8(value, length / 2);
}

} // namespace

bool probe_ntfs(const volume_reader& vol, const uint8_t* bs, fs_info& info)
{
    ntfs_layout n;
    if (!read_ntfs_layout(bs, n))
        return false;
    info.total_bytes = n.cluster_count * n.cluster_bytes;
    info.label = ntfs_label(vol, n);
    uint64_t free = 0;
    info.free_bytes = ntfs_free_clusters(vol, n, free) ? free * n.cluster_bytes : 0;
    return true;
}

} // namespace platform::detail
