/*
 * Implements the library's entry points on a scan_state that one ntfs_scan_context_s owns through
 * its state pointer. Startup opens a device, or takes a source, mounts it, and builds the record
 * scan and the cluster bitmap on the mounted volume. Next, extract and free_share then work
 * through that state until release deletes it. Every entry point but startup goes through
 * open_state, so a zero-filled or released context is refused.
 */
#include "ntscan.h"

#include "cluster_bitmap.h"
#include "extract.h"
#include "file_sink.h"
#include "mft_scan.h"
#include "volume_source.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>

namespace ntscan {

// Members are destroyed in reverse order, so bitmap and scan go before the volume they were built
// on, and the volume goes before the source it points to.
struct scan_state {
    std::unique_ptr<platform::byte_source> source;
    ntfs_volume volume;
    std::unique_ptr<mft_scan> scan;
    std::unique_ptr<cluster_bitmap> bitmap;
};

namespace {

// "/dev/hd<letter><n>": disk letter - 'a', partition n.
bool parse_device_name(const char* name, uint32_t& disk, uint32_t& partition)
{
    if (!name) return false;
    std::string_view text(name);
    constexpr std::string_view prefix = "/dev/hd";
    // A letter and at least one digit must follow the prefix. For example, "/dev/hdb3" gives disk
    // 1 and partition 3.
    if (text.size() < prefix.size() + 2 || text.substr(0, prefix.size()) != prefix) return false;
    char letter = text[prefix.size()];
    if (letter < 'a' || letter > 'z') return false;
    disk = uint32_t(letter - 'a');
    std::string_view number = text.substr(prefix.size() + 1);
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), partition);
    // from_chars rejects an empty, signed or overflowing number, and the end check rejects
    // trailing characters such as in "/dev/hda3x".
    return error == std::errc() && end == number.data() + number.size();
}

scan_state* open_state(ntfs_scan_context_s* context)
{
    return context && context->open ? context->state : nullptr;
}

} // namespace

int ntfs_scan_startup(const char* device_name, ntfs_scan_context_s* context)
{
    if (!context) return error_bad_name;
    // An open scan is released before the name is checked, so even a bad name closes it.
    if (context->open) ntfs_scan_release(context);
    uint32_t disk = 0, partition = 0;
    if (!parse_device_name(device_name, disk, partition)) return error_bad_name;
    std::unique_ptr<platform::byte_source> source = open_volume_source(disk, partition);
    if (!source) return error_no_device;
    return ntfs_scan_startup(std::move(source), context);
}

int ntfs_scan_startup(std::unique_ptr<platform::byte_source> source, ntfs_scan_context_s* context)
{
    // A null context gives error_no_device here but error_bad_name from the device-name overload.
    if (!context || !source) return error_no_device;
    if (context->open) ntfs_scan_release(context);
    // With nothrow new, a failed allocation becomes error_no_memory instead of an exception.
    std::unique_ptr<scan_state> state(new (std::nothrow) scan_state);
    if (!state) return error_no_memory;
    state->source = std::move(source);
    // On failure the unique_ptrs free the state and its source, and the context is left closed.
    if (int r = state->volume.mount(*state->source); r != 0) return r;
    state->scan = std::make_unique<mft_scan>(state->volume);
    state->bitmap = std::make_unique<cluster_bitmap>(state->volume);

    context->total = int64_t(state->volume.record_count());
    context->c1 = context->c2 = context->c3 = context->unreadable = 0;
    // The context takes ownership only after every step has succeeded.
    context->state = state.release();
    context->open = 1;
    return 0;
}

int ntfs_scan_next(ntfs_scan_context_s* context, ntfs_entry_s* entry)
{
    scan_state* state = open_state(context);
    if (!state || !entry) return 0;
    // Zeroing first leaves every field the scan does not set at 0, including the name's
    // terminator.
    std::memset(entry, 0, sizeof *entry);
    bool found = state->scan->next(*entry);
    context->c3 = uint32_t(std::min<uint64_t>(state->scan->position(), std::numeric_limits<uint32_t>::max()));
    // This is the number of 512-byte sectors in a record, at least 1. For example, 1024-byte
    // records give 2, so 3 unreadable records report 6 sectors.
    const uint64_t record_sectors = std::max<uint64_t>(state->volume.geometry().record_bytes / 512, 1);
    context->unreadable = uint32_t(std::min<uint64_t>(state->scan->unreadable_records() * record_sectors,
                                                      std::numeric_limits<uint32_t>::max()));
    return found ? 1 : 0;
}

int ntfs_scan_release(ntfs_scan_context_s* context)
{
    scan_state* state = open_state(context);
    if (!state) return -1;
    // Deleting the state also closes the source it owns.
    delete state;
    context->state = nullptr;
    context->open = 0;
    return 0;
}

int ntfs_scan_extract(ntfs_scan_context_s* context, int64_t record, const char* destination,
                      int32_t* free_share)
{
    scan_state* state = open_state(context);
    // free_share is cleared first, so it reads 0 on every failure.
    if (free_share) *free_share = 0;
    if (!state || record < 0 || !destination) return error_no_record;
    file_sink sink(destination);
    if (!sink.is_open()) return error_write;
    platform::ntfs_data_layout layout;
    int result = extract_file(state->volume, uint64_t(record), state->scan->extensions_of(uint64_t(record)), sink, layout);
    // A failed finish turns 0 or extract_damaged into error_write, while an earlier negative
    // result is kept.
    if (!sink.finish() && result >= 0) result = error_write;
    // The share is worked out from the layout extract_file filled in.
    if (result >= 0 && free_share) *free_share = state->bitmap->free_share(layout);
    return result;
}

int ntfs_scan_free_share(ntfs_scan_context_s* context, int64_t record, int32_t* free_share)
{
    scan_state* state = open_state(context);
    if (free_share) *free_share = 0;
    if (!state || record < 0) return error_no_record;
    loaded_file file;
    std::optional<platform::ntfs_data> data;
    if (int r = load_data(state->volume, uint64_t(record), state->scan->extensions_of(uint64_t(record)), file, data);
        r != 0)
        return r;
    // Resident data lies inside the record itself, so it counts as fully available.
    if (free_share) *free_share = data->resident ? 100 : state->bitmap->free_share(data->layout);
    return 0;
}

} // namespace ntscan
