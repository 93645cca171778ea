// Copies of sector 0 taken before the repair or a restore overwrites it.
#pragma once

#include "partition/sector_0.h"

#include <QString>

#include <cstdint>
#include <optional>

// The per-user folder that holds the copies; empty when there is none.
QString mbr_backup_folder();

// Saves the 512 bytes of `sector`, read from sector 0 of `disk_path`, to a new
// file in the backup folder named after the device or image behind the disk
// ("sdb-<time>.mbr") and the current time, never replacing an older copy, and
// flushes it to storage. Returns its path, or an empty one when the copy
// could not be written in full.
QString save_mbr_backup(const QString& disk_path, const uint8_t* sector);

// The copy saved in `path`, to be written back; none, with `why` set, when
// it is no such copy: not a regular file of exactly 512 bytes. Whatever the
// sector held is a copy: a lost table is most often a sector 0 zeroed or
// overwritten.
std::optional<sector_0_bytes> load_mbr_backup(const QString& path, QString& why);
