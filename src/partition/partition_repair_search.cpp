#include "disk/disk_access.h"
#include "partition/boot_sector_checks.h"
#include "partition/chunk_reads.h"
#include "partition/gpt_types.h"
#include "partition/luks2_segments.h"
#include "partition/partition_repair.h"
#include "partition/search_state.h"
#include "partition/sector_source.h"
#include "partition/xfs_group.h"
#include "platform/fs/probe.h"
#include "platform/gpt_table.h"
#include "platform/open_bytes.h"

#include <algorithm>
#include <functional>

namespace {

constexpr uint32_t chunk_sectors = 256;
// The last sector of a chunk is tested as the first of the next one, so that
// the FAT32 test can always look one sector ahead.
constexpr uint64_t chunk_advance = chunk_sectors - 1;
// The end of a partition found without one: it ends where the next begins.
constexpr uint64_t open_end = UINT64_MAX;
// Sector numbers beyond this have no 64-bit byte offset.
constexpr uint64_t last_addressable_sector = UINT64_MAX / sector_bytes;

// The disk opened for unbuffered reads, or null. Its length is left to the
// disk itself: the drive's size counts whole cylinders only, and the last
// chunk may reach past them.
std::unique_ptr<platform::device_bytes> open_disk(const drive_item_s& drive)
{
    return platform::open_bytes(drive.path.toLocal8Bit().toStdString(), platform::device::generic_read,
                                platform::device::no_buffering)
        .bytes;
}

// The sector after the partition of a hit at `start`, or none when its count
// is 0 or the end lies beyond any 64-bit byte offset.
std::optional<uint64_t> sector_after(uint64_t start, uint64_t count)
{
    if (count == 0 || start >= last_addressable_sector || count > last_addressable_sector - start)
        return std::nullopt;
    return start + count;
}

// What a boot sector found in the chunk from sector `first` tells: the
// partition it names, if any, and where the search goes on: after that
// partition, or past a boot sector that names no extent.
struct followed_hit {
    std::optional<partition_item_s> partition;
    uint64_t next = 0;
};

// Where the volume of an XFS superblock at `position` starts: every
// allocation group begins with a copy, so one found with the primary lost
// stands for the volume its group lies in. None when its AGF disagrees, or
// when that start lies within what the search has found before it.
std::optional<uint64_t> xfs_volume_start(uint64_t position, uint64_t drive_sectors, uint64_t not_before,
                                         chunk_reads& reads)
{
    sector_source group(reads, position, drive_sectors - position);
    const std::optional<uint64_t> offset = xfs_group_offset(group);
    if (!offset || position < not_before || *offset / sector_bytes > position - not_before)
        return std::nullopt;
    return position - *offset / sector_bytes;
}

// A Linux mark at `position` stands for a volume only when the probe, reading
// from where the mark says the volume starts, finds that family there; its
// superblock gives the extent. A copy of an XFS superblock names no start
// before `not_before`.
followed_hit follow_linux_mark(const boot_sector_hit& hit, uint64_t position, uint64_t drive_sectors,
                               uint64_t not_before, chunk_reads& reads)
{
    if (position < hit.mark_offset || position - hit.mark_offset >= drive_sectors)
        return {std::nullopt, position + 1};
    uint64_t start = position - hit.mark_offset;
    sector_source volume(reads, start, drive_sectors - start);
    platform::detail::fs_info info;
    if (!platform::detail::probe_file_system(volume, info) ||
        info.file_system.rfind(hit.file_system, 0) != 0 || info.total_bytes < sector_bytes)
        return {std::nullopt, position + 1};
    const QString file_system = QString::fromStdString(info.file_system);
    if (file_system == QLatin1String("XFS")) {
        const std::optional<uint64_t> xfs_start = xfs_volume_start(position, drive_sectors, not_before, reads);
        if (!xfs_start)
            return {std::nullopt, position + 1};
        start = *xfs_start;
    }
    const int32_t type = mbr_type_of(gpt_type_of(file_system));
    uint64_t sectors = info.total_bytes / sector_bytes;
    if (file_system == QLatin1String("LUKS")) {
        // An encrypted container whose data runs to its device's end names no
        // size of its own: it reaches to where the next partition begins, and
        // the search goes on inside it.
        const std::optional<uint64_t> fixed = luks2_fixed_extent(volume);
        if (!fixed)
            return {partition_item_s{file_system, type, start, open_end}, position + 1};
        sectors = *fixed / sector_bytes + (*fixed % sector_bytes != 0);
    }
    const uint64_t after = start + sectors;
    return {partition_item_s{file_system, type, start, after - 1}, after};
}

followed_hit follow(const boot_sector_hit& hit, uint64_t first, uint64_t drive_sectors, uint64_t not_before,
                    chunk_reads& reads)
{
    const uint64_t position = first + hit.index;
    if (hit.linux_mark)
        return follow_linux_mark(hit, position, drive_sectors, not_before, reads);
    // A backup boot sector after an intact primary lies inside the primary's
    // extent, which the search skips; one found here stands for a lost primary.
    const uint64_t start =
        volume_start(hit, position, [&reads](uint64_t sector) { return reads.sector(sector); });
    const std::optional<uint64_t> after = sector_after(start, hit.count);
    if (!after)
        return {std::nullopt, position + 1};
    return {partition_item_s{QString::fromLatin1(hit.file_system), hit.type, start, *after - 1}, *after};
}

// The partitions of the disk's GPT, the primary copy or else the backup, in
// the order of their starts and in 512-byte sectors, as the search counts;
// none without a GPT whose CRCs hold. The GPT counts in the disk's own
// sectors, `per_logical` of the search's each.
std::vector<partition_item_s> surviving_gpt(chunk_reads& reads, uint32_t per_logical)
{
    sector_source disk(reads, 0, reads.disk_bytes() / sector_bytes, per_logical * sector_bytes);
    std::optional<platform::gpt_table> gpt = platform::read_gpt(disk, platform::gpt_copy::primary);
    if (!gpt)
        gpt = platform::read_gpt(disk, platform::gpt_copy::backup);
    std::vector<partition_item_s> partitions;
    if (!gpt)
        return partitions;
    for (const platform::gpt_partition& p : gpt->partitions) {
        if (p.last_sector < p.first_sector || p.last_sector >= last_addressable_sector / per_logical)
            continue;
        const QString type = QString::fromStdString(p.type.text());
        partitions.push_back({gpt_type_name(type), mbr_type_of(type), p.first_sector * per_logical,
                              (p.last_sector + 1) * per_logical - 1, type,
                              QString::fromStdString(p.id.text()), QString::fromStdU16String(p.name),
                              p.attributes});
    }
    std::sort(partitions.begin(), partitions.end(),
              [](const partition_item_s& a, const partition_item_s& b) { return a.start_sector < b.start_sector; });
    return partitions;
}

// Lays the partitions of a surviving GPT among those the search finds, in
// the order of their starts. A volume found where a GPT partition starts is
// that partition: its GUIDs, name and end come from the GPT.
class gpt_partitions {
public:
    // The first `listed` were listed by an earlier run of the search.
    gpt_partitions(std::vector<partition_item_s> partitions, uint64_t listed)
        : partitions_(std::move(partitions)), next_(std::min<uint64_t>(listed, partitions_.size()))
    {
    }
    uint64_t listed() const { return next_; }

    // What to list for a volume found: the GPT partitions it passed first.
    QList<partition_item_s> with(partition_item_s found)
    {
        QList<partition_item_s> listed = before(found.start_sector);
        if (next_ < partitions_.size() && partitions_[next_].start_sector == found.start_sector) {
            const partition_item_s& gpt = partitions_[next_++];
            found.end_sector = gpt.end_sector;
            found.type_guid = gpt.type_guid;
            found.partition_guid = gpt.partition_guid;
            found.name = gpt.name;
            found.attributes = gpt.attributes;
        }
        listed.append(found);
        return listed;
    }
    // The GPT partitions that start before `sector` and are not listed yet.
    QList<partition_item_s> before(uint64_t sector)
    {
        QList<partition_item_s> listed;
        while (next_ < partitions_.size() && partitions_[next_].start_sector < sector)
            listed.append(partitions_[next_++]);
        return listed;
    }

private:
    std::vector<partition_item_s> partitions_;
    size_t next_ = 0;
};

// A partition found in 512-byte sectors, in the disk's own: none where it
// does not lie on them, as no volume of that disk can.
std::optional<partition_item_s> in_disk_sectors(partition_item_s p, uint32_t per_logical)
{
    if (p.start_sector % per_logical != 0 || (p.end_sector + 1) % per_logical != 0)
        return std::nullopt;
    p.start_sector /= per_logical;
    p.end_sector = (p.end_sector + 1) / per_logical - 1;
    p.sector_size = per_logical * sector_bytes;
    return p;
}

// A hole of the disk reads as zeros and holds no boot sector: the walk steps
// over the chunks that lie wholly in one, as if it had tested them. The disk
// is asked where its data lies again once the walk passes what it told.
class hole_steps {
public:
    explicit hole_steps(chunk_reads& reads) : reads_(reads) {}

    // The first chunk of the walk from `next` on that may hold data.
    uint64_t past(uint64_t next)
    {
        if (next < data_end_ || next > last_addressable_sector)
            return next;
        const chunk_reads::data_sectors data = reads_.data_from(next);
        data_end_ = data.end;
        if (data.first < next + chunk_sectors)
            return next;
        return next + ((data.first - next - chunk_sectors) / chunk_advance + 1) * chunk_advance;
    }

private:
    chunk_reads& reads_;
    uint64_t data_end_ = 0;
};

// What the search lists, kept in its state: partitions in the disk's own
// sectors, told to `announce` as they are listed; one without an end of its
// own waiting for the next one to begin; the surviving GPT's partitions laid
// among them.
class found_list {
public:
    found_list(search_state& state, std::vector<partition_item_s> gpt, uint32_t per_logical,
               std::function<void(const partition_item_s&)> announce)
        : state_(state), gpt_(std::move(gpt), state.gpt_listed), per_logical_(per_logical),
          announce_(std::move(announce))
    {
    }

    // A volume the walk found.
    void add(const partition_item_s& found)
    {
        list(gpt_.with(found));
        state_.gpt_listed = gpt_.listed();
    }
    // The walk reached the disk's end: the GPT's partitions after the last
    // volume, and the one waiting, are listed.
    void finish(uint64_t drive_sectors)
    {
        list(gpt_.before(UINT64_MAX));
        state_.gpt_listed = gpt_.listed();
        close_open_ended(drive_sectors);
    }
    // The one waiting ends before `next_start`, and is listed.
    void close_open_ended(uint64_t next_start)
    {
        if (!state_.open_ended)
            return;
        state_.open_ended->end_sector = std::max(next_start, state_.open_ended->start_sector + 1) - 1;
        append(*state_.open_ended);
        state_.open_ended.reset();
    }
    // Past the partitions listed so far: where a volume found by a copy of
    // its superblock may start.
    uint64_t not_before() const
    {
        if (state_.open_ended)
            return state_.open_ended->start_sector + 1;
        return state_.found.isEmpty() ? 0 : (state_.found.back().end_sector + 1) * per_logical_;
    }

private:
    void list(const QList<partition_item_s>& partitions)
    {
        for (const partition_item_s& p : partitions) {
            close_open_ended(p.start_sector);
            if (p.end_sector == open_end)
                state_.open_ended = p;
            else
                append(p);
        }
    }
    void append(const partition_item_s& p)
    {
        if (const std::optional<partition_item_s> listed = in_disk_sectors(p, per_logical_)) {
            state_.found.append(*listed);
            announce_(*listed);
        }
    }

    search_state& state_;
    gpt_partitions gpt_;
    uint32_t per_logical_;
    std::function<void(const partition_item_s&)> announce_;
};

// The search ends at the drive's size.
bool inside_drive(uint64_t sector, uint64_t size)
{
    return sector <= last_addressable_sector && sector * sector_bytes < size;
}

} // namespace

std::optional<search_state> partition_repair_c::kept_state(const search_state& fresh)
{
    if (!checkpoint_)
        return fresh;
    std::string error;
    const std::optional<platform::job_state> kept = checkpoint_->load(error);
    if (!error.empty()) {
        refusal_ = QString::fromStdString(error);
        return std::nullopt;
    }
    if (!kept)
        return fresh;
    std::optional<search_state> state = read_search_state(*kept);
    if (!state) {
        refusal_ = QStringLiteral("%1 is damaged").arg(QString::fromStdString(checkpoint_->path()));
        return std::nullopt;
    }
    if (state->disk_bytes != fresh.disk_bytes || state->sector_size != fresh.sector_size) {
        refusal_ = QStringLiteral("%1 holds the search of a disk of %2 bytes in sectors of %3, not of this one")
                       .arg(QString::fromStdString(checkpoint_->path()))
                       .arg(state->disk_bytes)
                       .arg(state->sector_size);
        return std::nullopt;
    }
    return state;
}

bool partition_repair_c::keep_state(const search_state& state)
{
    if (!checkpoint_)
        return true;
    const std::string error = checkpoint_->save(uint64_t(state.found.size()), search_state_records(state));
    if (!error.empty())
        refusal_ = QString::fromStdString(error);
    return error.empty();
}

int partition_repair_c::scan(const drive_item_s& drive)
{
    clear_found();
    unread_.store(0);
    finished_.store(false);
    refusal_.clear();
    chunk_reads reads([&drive] { return open_disk(drive); }, chunk_sectors);
    if (!reads.ready()) {
        refusal_ = cannot_read_disk(drive.path);
        return -1;
    }

    const uint64_t size = drive.size;
    const uint64_t drive_sectors = size / sector_bytes;
    const uint32_t per_logical =
        drive.geometry && drive.geometry->bytes_per_sector > sector_bytes ? drive.geometry->bytes_per_sector / sector_bytes : 1;
    search_state fresh;
    fresh.disk_bytes = size;
    fresh.sector_size = per_logical * sector_bytes;
    std::optional<search_state> kept = kept_state(fresh);
    if (!kept)
        return -1;
    search_state& state = *kept;
    for (const partition_item_s& p : state.found)
        append_found(p);
    unread_.store(state.unread);
    found_list listed(state, surviving_gpt(reads, per_logical), per_logical,
                      [this](const partition_item_s& p) { append_found(p); });
    // Chunks overlap, and a find may send the search back into one: a bad
    // sector is counted once, on the first read that passes it.
    hole_steps holes(reads);
    bool stopped = !job_.go_on();
    while (!stopped && !state.finished) {
        chunk_read got;
        const uint8_t* chunk = reads.chunk(state.next, got);
        for (uint32_t k : got.unreadable)
            if (state.next + k >= state.counted_to)
                ++state.unread;
        state.counted_to = std::max(state.counted_to, state.next + got.sectors);
        if (got.sectors < chunk_sectors) {
            // The disk's end; before the drive's size the disk has shrunk,
            // and the rest of it is not read.
            if (state.counted_to < drive_sectors)
                state.unread += drive_sectors - state.counted_to;
            break;
        }
        unread_.store(state.unread);
        uint64_t next = state.next + chunk_advance;
        if (const std::optional<boot_sector_hit> hit = find_boot_sector(chunk, chunk_advance)) {
            if (state.next * sector_bytes >= size)
                break;
            const followed_hit followed = follow(*hit, state.next, drive_sectors, listed.not_before(), reads);
            if (followed.partition)
                listed.add(*followed.partition);
            next = followed.next;
        }
        next = holes.past(next);
        if (!inside_drive(next, size))
            break;
        state.next = next;
        job_.set_progress(double(next * sector_bytes) / double(size));
        if (checkpoint_ && checkpoint_->due() && !keep_state(state))
            return -1;
        stopped = !job_.go_on();
    }

    unread_.store(state.unread);
    if (!stopped && !state.finished) {
        listed.finish(drive_sectors);
        state.finished = true;
    }
    if (!keep_state(state))
        return -1;
    if (state.finished) {
        job_.set_progress(1.0);
        finished_.store(true);
    }
    // Shown as reaching the disk's end, kept as waiting in the state.
    listed.close_open_ended(drive_sectors);
    return 0;
}
