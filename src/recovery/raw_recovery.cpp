/*
 * Carves files out of a raw device through the carving library. Each file found arrives through a
 * callback as a record, and the same pass feeds every block read to a remnant collector. Unless
 * the scan was abandoned, judge_found reopens the device to name the records, find copies of one
 * another and mark those in live space. take_judgement turns that verdict into groups, copies_,
 * live_ and origins_; loaded scan-result files go through the same path. recover_file copies one
 * record's byte range from the device into a file, narrowing failed reads down to sectors.
 */
#include "recovery/raw_recovery.h"

#include "platform/open_bytes.h"
#include "recovery/names/carved_names.h"
#include "recovery/names/remnant_collector.h"
#include "recovery/carved_copies.h"
#include "recovery/scan_result_file.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int32_t copy_chunk = 8192;
constexpr int64_t copy_sector = 512;
constexpr const char* library_configuration = "./Zorvane.conf";

// The library passes back control.user, which run sets to this engine.
void found_file(void* user, const char* extension, int64_t offset, int64_t size)
{
    static_cast<raw_recovery_c*>(user)->on_found(extension, offset, size);
}

// The extension as stored in a record: up to its eight bytes or first zero.
std::string stored_extension(const raw_file_s& record)
{
    // An extension that fills all eight bytes has no terminator, so the search is bounded by the
    // array size.
    const char* end = std::find(record.extension, record.extension + sizeof record.extension, '\0');
    return std::string(record.extension, end);
}

// The records by extension, a copy of another left out.
raw_recovery_c::group_map group_by_extension(const std::vector<raw_file_s>& records,
                                             const std::vector<int64_t>& copy_of)
{
    raw_recovery_c::group_map groups;
    // An empty copy_of means no copy verdict, and every record is grouped. Otherwise each record's
    // index must lie within copy_of.
    for (const raw_file_s& record : records)
        if (copy_of.empty() || copy_of[size_t(record.index)] < 0)
            groups[stored_extension(record)].push_back(record.index);
    return groups;
}

// Copies `size` bytes from `offset`. A read that fails is narrowed down to
// its sector, which is written as zeros: recovered_damaged. -1 when the
// volume ends first (as it does under a record from a foreign scan-result
// file), nothing at all could be read, or a write fails.
int copy_extent(libcarve::carve_handle* device, int64_t offset, int64_t size, QFile& out)
{
    std::vector<char> buffer(copy_chunk, 0);
    bool damaged = false, read_any = false;
    for (int64_t at = offset, end = offset + size; at < end;) {
        // Reads go in chunks of at most 8192 bytes, and the last chunk is cut to what remains.
        int32_t wanted = int32_t(std::min<int64_t>(copy_chunk, end - at));
        libcarve::seek(device, at, 0);
        int32_t got = libcarve::read(device, buffer.data(), wanted);
        if (got < 0) {
            // On a failed read only the rest of the current sector is retried. For example, at
            // 1000 this is 512 - 488 = 24 bytes, ending on the 1024 boundary.
            wanted = int32_t(std::min<int64_t>(copy_sector - at % copy_sector, end - at));
            libcarve::seek(device, at, 0);
            got = libcarve::read(device, buffer.data(), wanted);
        }
        // A sector that still fails is written as zeros and skipped, so one bad sector does not
        // end the copy.
        if (got < 0) {
            std::fill(buffer.begin(), buffer.begin() + wanted, 0);
            got = wanted;
            damaged = true;
        } else if (got == 0) {
            return -1;
        } else {
            read_any = true;
        }
        if (out.write(buffer.data(), got) != got)
            return -1;
        at += got;
    }
    // A size of 0 copies nothing and counts as recovered. Any other size with no byte actually
    // read counts as a failure.
    if (!out.flush() || (size > 0 && !read_any))
        return -1;
    return damaged ? recovered_damaged : recovered;
}

const char* source_name(names::remnant_source source)
{
    switch (source) {
    case names::remnant_source::fat:
        return "fat";
    case names::remnant_source::exfat:
        return "exfat";
    case names::remnant_source::ntfs:
        return "ntfs";
    case names::remnant_source::metadata:
        return "metadata";
    }
    // Reached only for a value outside the listed sources.
    return "";
}

carved_origin to_carved_origin(const names::file_origin& found)
{
    const QString path = QString::fromStdU16String(found.path);
    // The path is split at its last slash, so "a/b/c.jpg" gives folder "a/b" and name "c.jpg".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    carved_origin origin;
    origin.folder = path.left(slash);
    origin.name = path.mid(slash + 1);
    origin.source = QString::fromLatin1(source_name(found.source));
    origin.modified = found.modified;
    origin.created = found.created;
    origin.accessed = found.accessed;
    return origin;
}

// Where each record came from, by what the scan found left of the volume's
// file systems or by its own metadata.
std::vector<std::optional<carved_origin>> origins_of(const std::vector<raw_file_s>& records,
                                                     const names::remnant_index& found, platform::byte_source& volume)
{
    std::vector<names::carved_extent> carved;
    carved.reserve(records.size());
    for (const raw_file_s& record : records)
        carved.push_back({uint64_t(record.offset), uint64_t(record.size), stored_extension(record)});
    // named holds one slot per carved extent, in record order, so slot i belongs to records[i].
    const std::vector<std::optional<names::file_origin>> named = names::name_carved_files(found, volume, carved);
    std::vector<std::optional<carved_origin>> origins(records.size());
    for (size_t i = 0; i < named.size(); ++i)
        if (named[i])
            origins[i] = to_carved_origin(*named[i]);
    return origins;
}

// Whether each record begins in space the volume's file system holds for a
// file of its own; nothing when it has none that tells.
std::vector<uint8_t> live_marks(const std::vector<raw_file_s>& records, const volume_item_s& volume)
{
    std::vector<platform::byte_run> free;
    // Without free-space information the result is empty, which callers take as no live marks at
    // all.
    if (!free_space_of(volume, free))
        return {};
    std::vector<uint8_t> live(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const uint64_t at = uint64_t(records[i].offset);
        // The free runs must be sorted by offset. The run found is the last one starting at or
        // before the record. For a run at 1000 of length 500, a record at 1200 lies inside it (200
        // < 500) and is not live, while one at 1600 (600 >= 500) is live.
        const auto after = std::upper_bound(free.begin(), free.end(), at,
                                            [](uint64_t p, const platform::byte_run& r) { return p < r.offset; });
        live[i] = after == free.begin() || at - std::prev(after)->offset >= std::prev(after)->length;
    }
    return live;
}

} // namespace

// The control block's progress and flags are shared with the library's scan
// thread: this side too reaches them only through the library's own
// load_shared and store_shared.
using libcarve::load_shared;
using libcarve::store_shared;

raw_recovery_c::~raw_recovery_c()
{
    // The scan thread is stopped before the control block and records are destroyed.
    stop_and_wait();
}

void raw_recovery_c::initialise_library()
{
    libcarve::initialise(library_configuration);
}

void raw_recovery_c::set_volume(const volume_item_s& v)
{
    volume = v;
    // The carving device path always follows the volume set here.
    device_path = carving_device(v);
}

double raw_recovery_c::progress() const
{
    return load_shared(control.progress);
}

void raw_recovery_c::set_progress(double p)
{
    store_shared(control.progress, p);
}

void raw_recovery_c::set_stop(int code)
{
    job_.stop(code);
}

int raw_recovery_c::stop_code() const
{
    return job_.stop_code();
}

int64_t raw_recovery_c::unreadable_sectors() const
{
    return unreadable_.load(std::memory_order_relaxed);
}

int raw_recovery_c::paused() const
{
    return job_.paused() ? 1 : 0;
}

void raw_recovery_c::set_paused(int flag)
{
    job_.set_paused(flag != 0);
}

void raw_recovery_c::reset()
{
    // Unlike run, reset also clears job_, so any pause or stop given earlier is dropped.
    store_shared(control.progress, 0.0);
    job_.clear();
    unreadable_.store(0, std::memory_order_relaxed);
    groups.clear();
    records.clear();
    origins_.clear();
    copy_of_.clear();
    copies_.clear();
    live_.clear();
    found_count.store(0, std::memory_order_relaxed);
}

void raw_recovery_c::run()
{
    // Not reset(): a pause or a stop given before this first step holds.
    store_shared(control.progress, 0.0);
    unreadable_.store(0, std::memory_order_relaxed);
    groups.clear();
    records.clear();
    origins_.clear();
    found_count.store(0, std::memory_order_relaxed);
    control.user = this; // read by the library on this thread only
    control.callback = &found_file;
    // The library sees pause and stop requests through job_.
    control.job = &job_;
    // What is left of file systems on the volume is collected in the same
    // pass, and names the files found.
    names::remnant_collector remnants;
    deep_scope scope = scope_;
    // The visitor holds remnants by reference. It is only valid during the scan call below, which
    // is where remnants lives.
    scope.visit = [&remnants](uint64_t offset, const uint8_t* data, size_t length) {
        remnants.look(offset, data, length);
    };
    const int64_t unreadable = libcarve::scan(&control, device_path.toLocal8Bit().constData(), scope);
    // Results a page left behind are thrown away: nothing to judge.
    if (job_.stop_code() != stop_abandon)
        judge_found(remnants.found());
    // A negative count from the scan is stored as 0.
    unreadable_.store(std::max<int64_t>(unreadable, 0), std::memory_order_relaxed);
}

void raw_recovery_c::on_found(const char* extension, int64_t offset, int64_t size)
{
    const std::string type = extension ? extension : "";
    raw_file_s record;
    // Each record's index is its position in records, which lets recover_file and notes_of look it
    // up by id.
    record.index = int64_t(records.size());
    record.offset = offset;
    record.size = size;
    // A longer extension is cut to the eight bytes the record holds.
    std::memcpy(record.extension, type.data(), std::min(type.size(), sizeof record.extension));
    records.push_back(record);
    groups[type].push_back(record.index);
    found_count.store(int64_t(records.size()), std::memory_order_relaxed);
}

void raw_recovery_c::judge_found(const names::remnant_index& found)
{
    const platform::opened_bytes bytes =
        platform::open_bytes(device_path.toLocal8Bit().constData(), platform::device::generic_read);
    std::vector<std::optional<carved_origin>> origins;
    std::vector<int64_t> copy_of;
    // If the device cannot be reopened there are no names and no copies, but live marks are still
    // taken.
    if (bytes.bytes) {
        origins = origins_of(records, found, *bytes.bytes);
        copy_of = find_copies(*bytes.bytes, records);
    }
    take_judgement(std::move(origins), std::move(copy_of), live_marks(records, volume));
}

void raw_recovery_c::take_judgement(std::vector<std::optional<carved_origin>> origins,
                                    std::vector<int64_t> copy_of, std::vector<uint8_t> live)
{
    copy_of_ = std::move(copy_of);
    copies_.clear();
    for (size_t i = 0; i < copy_of_.size(); ++i)
        if (copy_of_[i] >= 0)
            copies_[copy_of_[i]].push_back(int64_t(i));
    live_ = std::move(live);
    // Groups are rebuilt without the copies, so a copy is listed only through its original.
    groups = group_by_extension(records, copy_of_);
    origins_.assign(records, std::move(origins), copy_of_);
}

result_tree raw_recovery_c::results(const carved_listing& listing) const
{
    static const std::vector<uint8_t> none;
    // Live marks are passed only when the listing hides live files; otherwise an empty list marks
    // nothing.
    return result_tree::of_carved(records, groups, origins_, listing.layout,
                                  listing.hide_live ? live_ : none);
}

entry_notes raw_recovery_c::notes_of(int64_t id)
{
    entry_notes notes;
    // An id outside records gets empty notes.
    if (id < 0 || uint64_t(id) >= records.size())
        return notes;
    notes.found_as = to_recovery_item(records[size_t(id)], id).name;
    if (const carved_origin* origin = origins_.of(id))
        notes.origin = *origin;
    if (!live_.empty())
        notes.live = live_[size_t(id)] != 0;
    if (const auto copies = copies_.find(id); copies != copies_.end())
        notes.copies = copies->second;
    return notes;
}

int raw_recovery_c::recover_file(int64_t id, QString path)
{
    if (id < 0 || uint64_t(id) >= records.size())
        return -1;
    const raw_file_s record = records[size_t(id)];
    // A negative offset is refused before the device is opened.
    if (record.offset < 0)
        return -1;
    libcarve::carve_handle* device = libcarve::open(device_path.toLocal8Bit().constData());
    if (!device)
        return -1;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        libcarve::close(device);
        return -1;
    }
    const int result = copy_extent(device, record.offset, record.size, out);
    out.close();
    libcarve::close(device);
    return result;
}

int raw_recovery_c::save_results(const QByteArray& name) const
{
    // The file holds the device path with the records and the whole verdict, so a loaded file can
    // be judged no further and recovered from directly.
    return write_scan_result_file(name, {device_path, records, origins_.by_record(), copy_of_, live_});
}

QString raw_recovery_c::read_results(const QByteArray& name)
{
    scan_results_s loaded;
    // On a read failure the current results are left untouched and an empty path is returned.
    if (read_scan_result_file(name, &loaded) != 0)
        return QString();
    records = std::move(loaded.records);
    take_judgement(std::move(loaded.origins), std::move(loaded.copy_of), std::move(loaded.live));
    found_count.store(int64_t(records.size()), std::memory_order_relaxed);
    device_path = loaded.device_path;
    // The device path stored in the file becomes the source that recover_file reads from.
    return device_path;
}
