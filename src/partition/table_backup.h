// Copies of the sectors a repair or a restore replaces, taken before it
// writes them, in one file each.
#pragma once

#include "platform/bytes/byte_source.h"
#include "platform/sector_run.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct table_backup {
    QString disk;            // the device or image behind the disk ("sdb", "disk.img")
    uint64_t disk_bytes = 0; // 0 in a copy of sector 0 alone, as earlier versions saved it
    uint32_t sector_size = 512;
    std::vector<platform::sector_run> runs;

    // Earlier versions saved sector 0 alone and named no disk.
    bool names_disk() const { return disk_bytes != 0; }
};

// The per-user folder that holds the copies; empty when there is none.
QString table_backup_folder();

// "sdb" for /dev/sdb, the image's file name, or "disk": what a backup calls
// the disk at `disk_path`.
QString backup_disk_name(const QString& disk_path);

// Saves `backup` to a new file in the backup folder named after its disk and
// the current time, never replacing an older copy, and flushes it to
// storage. Returns its path, or an empty one when it could not be written in
// full.
QString save_table_backup(const table_backup& backup);

// The copy saved in `path`; none, with `why` set, when it is no such copy: a
// file of neither our backup's form (checked whole) nor exactly the 512 bytes
// of a sector 0 that earlier versions saved. Whatever the sectors held is a
// copy: a lost table is most often a sector 0 zeroed or overwritten.
std::optional<table_backup> load_table_backup(const QString& path, QString& why);

// The disk as the backup would leave it where it holds sectors: those
// sectors, zeros elsewhere; for reading the tables it holds.
class backup_disk final : public platform::byte_source {
public:
    explicit backup_disk(const table_backup& backup) : backup_(backup) {}
    bool read(uint64_t offset, void* buffer, size_t length) override;
    uint64_t size() const override;
    uint32_t sector_size() const override { return backup_.sector_size; }

private:
    const table_backup& backup_;
};
