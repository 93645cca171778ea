// What the commands that write sector 0 say about it: the entries of a
// partition table, why a write failed, what the system made of the new table.
#pragma once

#include "disk/drive_list.h"
#include "partition/mbr_entries.h"
#include "platform/device.h"

#include <QJsonObject>
#include <QString>

// "type 0x07 at sector 2048, 131072 sectors (64.00M)"; a GPT's protective
// entry ("type 0xee (GPT) ...") adds that the disk holds a GPT.
QString entry_text(const mbr_entry& entry);
QJsonObject entry_json(const mbr_entry& entry);

// "\\.\PhysicalDrive0 is a read-only container image (EnCase image): it is
// only ever read; sector 0 left as it was" for such an image, refused before
// anything is read or written; empty for any other disk.
QString read_only_image_refusal(const drive_item_s& drive);

// Why nothing, or not all, of sector 0 was written; `backup_path` is where
// the old one was saved, empty when it was not.
QString write_failure(const drive_item_s& drive, const QString& backup_path);

// "reread", "per_partition", ... for JSON.
QString reread_word(const platform::table_reread& result);
// Whether the system shows the new partitions, and why not.
QString reread_text(const platform::table_reread& result);
