/*
 * Carries out the Windows-style device calls on the current backend. open sorts a path into a disk
 * number, a volume name or an ordinary file. Disks and volumes become handles over a window [base,
 * base + length) of one listed disk; files get no window. Reads and writes move the handle's
 * position within the window, and the query calls answer from fields set at open or by asking the
 * backend again. A failed open returns null and leaves its reason in a thread-local string.
 */
#include "platform/device.h"

#include "platform/device_table.h"
#include "platform/file_bytes.h"
#include "platform/handle.h"

#include <cstdlib>

namespace platform::device {

namespace {

constexpr const char* disk_prefix = "\\\\.\\PhysicalDrive";
constexpr const char* volume_prefix = "\\\\?\\Volume{";

// Why the last failed open of this thread failed.
thread_local std::string open_error;

// Records the reason and returns null, so each failure path is a single return.
handle* fail_open(std::string why)
{
    open_error = std::move(why);
    return nullptr;
}

std::string disk_name(uint32_t number)
{
    return disk_prefix + std::to_string(number);
}

bool starts_with(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The disk number of "\\.\PhysicalDriveN", or -1.
int disk_number_of(const std::string& path)
{
    if (!starts_with(path, disk_prefix))
        return -1;
    // At most three digits keeps atoi in range; leading zeros pass, so "PhysicalDrive007" is disk
    // 7, while "PhysicalDrive1000" is not a disk path.
    const std::string digits = path.substr(std::string(disk_prefix).size());
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(digits.c_str());
}

const volume_entry* find_volume(const std::vector<volume_entry>& volumes, std::string path)
{
    // Adds the trailing backslash when it is missing, so both spellings of a volume path match the
    // same listed name.
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    for (const volume_entry& v : volumes)
        if (v.volume_name == path)
            return &v;
    return nullptr;
}

// A handle on [base, base + length) of disk `number`, while it still is the
// disk listed; its bytes are opened unless the open is query-only.
handle* open_window(const device_backend& backend, uint32_t number, handle::kind_t kind,
                    uint64_t base, uint64_t length, unsigned desired_access, unsigned flags)
{
    const disk_entry disk = backend.disks()[number];
    // The disk comes from a fresh listing, and the open fails when the backend reports that the
    // device at this number changed since the listing.
    const std::string changed = backend.changed_since_listing(disk);
    if (!changed.empty())
        return fail_open(disk_name(number) + " " + changed);
    auto h = std::make_unique<handle>();
    h->kind = kind;
    h->access = desired_access;
    h->base = base;
    h->length = length;
    h->disk_info = disk;
    h->disk_number = number;
    // A query-only handle holds no bytes; seek, read and write all refuse it by its access before
    // the bytes would be used.
    if (desired_access != query_only) {
        opened_bytes opened = backend.open(disk, desired_access, flags);
        if (!opened.bytes)
            return fail_open(opened.why);
        h->bytes = std::move(opened.bytes);
    }
    return h.release();
}

handle* open_disk(int number, unsigned desired_access, unsigned flags)
{
    const auto backend = current_backend();
    const std::vector<disk_entry> disks = backend->disks();
    if (size_t(number) >= disks.size())
        return fail_open(disk_name(uint32_t(number)) + ": no such disk");
    uint64_t size = 0;
    // The trial open only supplies a reason; if that open succeeds or gives no reason, the generic
    // message is used.
    if (!backend->disk_size(disks[size_t(number)], size)) {
        // An open says why, where the size alone cannot.
        const opened_bytes tried = backend->open(disks[size_t(number)], generic_read, normal);
        return fail_open(disk_name(uint32_t(number)) + ": " +
                         (tried.bytes || tried.why.empty() ? "its size cannot be read" : tried.why));
    }
    return open_window(*backend, uint32_t(number), handle::disk, 0, size, desired_access, flags);
}

handle* open_volume(const std::string& path, unsigned desired_access, unsigned flags)
{
    const auto backend = current_backend();
    const std::vector<volume_entry> volumes = backend->volumes();
    const volume_entry* v = find_volume(volumes, path);
    if (!v)
        return fail_open(path + ": no such volume");
    // The volume's handle is a window on its disk's bytes, from the volume's start for its length.
    handle* h = open_window(*backend, v->disk_number, handle::volume, v->start, v->length,
                            desired_access, flags);
    if (h)
        h->partition_number = v->partition_number;
    return h;
}

handle* open_file(const std::string& path, unsigned desired_access, unsigned creation)
{
    opened_bytes opened = file_bytes::open_file(path, desired_access, creation);
    if (!opened.bytes)
        return fail_open(opened.why);
    auto* h = new handle;
    h->kind = handle::file;
    h->access = desired_access;
    h->bytes = std::move(opened.bytes);
    return h;
}

// How many bytes from the current position lie inside the handle's window.
uint32_t clamp_to_window(const handle& h, uint32_t length)
{
    // Files have no window: their length is left to the file's own bytes.
    if (h.kind == handle::file)
        return length;
    if (h.position >= h.length)
        return 0;
    // A 1024-byte window at position 900 clamps a 1000-byte request to 124; at 1024 or beyond it
    // clamps to 0, so reads there return 0 bytes.
    const uint64_t left = h.length - h.position;
    return left < length ? uint32_t(left) : length;
}

} // namespace

handle* open(const std::string& path, unsigned desired_access, unsigned flags, unsigned creation)
{
    // Cleared first so that an open which succeeds leaves last_open_error empty.
    open_error.clear();
    const int number = disk_number_of(path);
    const bool device = number >= 0 || starts_with(path, volume_prefix);
    if (device && creation != open_existing)
        return fail_open(path + ": a disk or volume cannot be created");
    if (number >= 0)
        return open_disk(number, desired_access, flags);
    if (device)
        return open_volume(path, desired_access, flags);
    // Any other path that begins with two backslashes is refused rather than opened as a file.
    if (starts_with(path, "\\\\"))
        return fail_open(path + ": no such device");
    return open_file(path, desired_access, creation);
}

std::string last_open_error()
{
    return open_error;
}

void close(handle* h)
{
    delete h;
}

bool seek(handle* h, uint64_t offset, uint64_t* new_position)
{
    // Offsets of 2^63 or more are refused; positions past the end are allowed.
    if (!h || h->access == query_only || int64_t(offset) < 0)
        return false;
    h->position = offset;
    if (new_position)
        *new_position = offset;
    return true;
}

bool read(handle* h, void* buffer, uint32_t length, uint32_t* bytes_read)
{
    *bytes_read = 0;
    // bytes_read was zeroed first, so every failure leaves it at 0; the clamped length makes a
    // read stop at the window's end with a short count.
    if (!h || !(h->access & generic_read) || !buffer)
        return false;
    size_t done = 0;
    if (!h->bytes->read_some(h->base + h->position, buffer, clamp_to_window(*h, length), done))
        return false;
    h->position += done;
    *bytes_read = uint32_t(done);
    return true;
}

bool write(handle* h, const void* buffer, uint32_t length, uint32_t* bytes_written)
{
    *bytes_written = 0;
    if (!h || !(h->access & generic_write) || !buffer)
        return false;
    // The write is refused whole rather than shortened; files are never clamped.
    if (clamp_to_window(*h, length) < length)
        return false; // no write beyond the end of a disk or volume
    size_t done = 0;
    if (!h->bytes->write(h->base + h->position, buffer, length, done))
        return false;
    h->position += done;
    *bytes_written = uint32_t(done);
    return true;
}

bool drive_geometry(handle* h, disk_geometry* out)
{
    if (!h || h->kind == handle::file || !check_verify(h))
        return false;
    uint64_t size = 0;
    // A disk handle already holds its disk's size as the window length; a volume asks the backend
    // for its disk's size and fails if that disk is no longer listed.
    if (h->kind == handle::disk) {
        size = h->length;
    } else {
        const auto backend = current_backend();
        const auto disks = backend->disks();
        if (h->disk_number >= disks.size() || !backend->disk_size(disks[h->disk_number], size))
            return false;
    }
    const uint64_t bytes = h->disk_info.sector_size;
    // Below 255 × 63 sectors the geometry is 64 heads of 32 sectors, else 255 of 63: a 4 MiB disk
    // with 512-byte sectors is small and gets 4194304 / (64 × 32 × 512) = 4 cylinders.
    const bool small = size < 255ULL * 63 * bytes;
    out->bytes_per_sector = h->disk_info.sector_size;
    out->tracks_per_cylinder = small ? 64 : 255;
    out->sectors_per_track = small ? 32 : 63;
    out->cylinders = int64_t(size / (uint64_t(out->tracks_per_cylinder) * out->sectors_per_track * bytes));
    out->media_type = h->disk_info.removable ? removable_media : fixed_media;
    return true;
}

bool partition_info(handle* h, partition_information* out)
{
    if (!h || h->kind != handle::volume)
        return false;
    out->starting_offset = h->base;
    out->partition_length = h->length;
    out->partition_number = h->partition_number;
    return true;
}

bool volume_disk_extents(handle* h, disk_extent* out)
{
    if (!h || h->kind != handle::volume)
        return false;
    out->disk_number = h->disk_number;
    out->starting_offset = h->base;
    out->extent_length = h->length;
    return true;
}

bool check_verify(handle* h)
{
    // Files have no medium to check; disks and volumes ask the backend about the disk they were
    // opened on.
    return h && h->kind != handle::file && current_backend()->check_verify(h->disk_info);
}

bool is_writable(handle* h)
{
    return h && h->kind != handle::file && current_backend()->is_writable(h->disk_info);
}

table_reread update_properties(const std::string& path)
{
    const int number = disk_number_of(path);
    const auto backend = current_backend();
    const std::vector<disk_entry> disks = backend->disks();
    // Only disk paths are accepted; a volume path yields "not a disk".
    if (number < 0 || size_t(number) >= disks.size())
        return {reread_outcome::failed, "not a disk"};
    return backend->reread_partition_table(disks[size_t(number)]);
}

std::string backing_path(const std::string& path)
{
    const int number = disk_number_of(path);
    // Ordinary file paths have no backing device and give an empty result.
    if (number < 0 && !starts_with(path, volume_prefix))
        return {};
    const auto backend = current_backend();
    const auto disks = backend->disks();
    if (number >= 0)
        return size_t(number) < disks.size() ? disks[size_t(number)].backing : std::string();
    const auto volumes = backend->volumes();
    const volume_entry* v = find_volume(volumes, path);
    return v ? disks[v->disk_number].backing : std::string();
}

} // namespace platform::device
