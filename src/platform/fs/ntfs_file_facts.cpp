/*
 * Reads the facts of a single MFT record without the volume: the header gives state flags, a
 * one-record summary gives the best name and times, and find_ntfs_data gives the unnamed data's
 * size and first cluster, each part left empty when the record does not supply it.
 */
#include "platform/fs/ntfs_file_facts.h"

#include "platform/bytes/little_endian.h"
#include "platform/fs/ntfs_data.h"
#include "platform/fs/ntfs_file_summary.h"

namespace platform {

namespace {

// NTFS 3.1 keeps the record's number at 0x2C, before the update sequence array.
std::optional<uint32_t> record_number(std::span<const uint8_t> record)
{
    // The update sequence array's offset at 0x04 must be at least 0x30, or the number field would
    // overlap it and number stays empty.
    if (record.size() < 0x30 || le16(record.data() + 0x04) < 0x30)
        return std::nullopt;
    return le32(record.data() + 0x2C);
}

} // namespace

std::optional<ntfs_file_facts> read_ntfs_file_facts(std::span<const uint8_t> record)
{
    const std::optional<ntfs_record_header> header = read_ntfs_record_header(record);
    if (!header)
        return std::nullopt;
    // The one-record span points at this local, which outlives both calls that use it.
    const ntfs_opened_record opened{0, record, *header};
    const std::span<const ntfs_opened_record> records(&opened, 1);
    const ntfs_file_summary summary = summarize_ntfs_file(records);

    ntfs_file_facts f;
    f.number = record_number(record);
    f.in_use = header->flags & ntfs_record_in_use;
    f.directory = header->flags & ntfs_record_directory;
    if (summary.name)
        f.name = ntfs_file_facts::name_facts{ntfs_name_units(summary.name->name), summary.name->space,
                                             ntfs_reference_record(summary.name->parent)};
    // Standard-information times win; the name's times are used only when those are missing.
    if (summary.standard_times)
        f.times = *summary.standard_times;
    else if (summary.name)
        f.times = summary.name->times;
    // Without the volume, a run is only held to the cluster space NTFS addresses.
    if (const std::optional<ntfs_data> data = find_ntfs_data(records, ntfs_vcn_limit)) {
        // Reached only when the record holds an unnamed $DATA that find_ntfs_data accepts.
        ntfs_file_facts::data_facts d;
        d.resident = data->resident;
        d.size = data->resident ? data->value.size() : data->layout.data_size;
        // With no decoded runs first_lcn keeps its default ntfs_sparse_run.
        if (!data->resident && !data->layout.runs.empty())
            d.first_lcn = data->layout.runs.front().lcn;
        f.data = d;
    }
    // Facts are returned even when name and data are both missing.
    return f;
}

} // namespace platform
