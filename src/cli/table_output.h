// What the commands that write a partition table say about it: its entries,
// the sectors written, why a write failed, what the system made of the new
// table.
#pragma once

#include "disk/drive_list.h"
#include "partition/current_table.h"
#include "partition/sector_writes.h"
#include "platform/device.h"

#include <QJsonObject>
#include <QString>

// "type 0x07 at sector 2048, 131072 sectors (64.00M)"; a GPT's protective
// entry ("type 0xee (GPT) ...") adds that the disk holds a GPT; a GPT's
// entry names its type GUID.
QString entry_text(const table_entry& entry);
QJsonObject entry_json(const table_entry& entry);

// "sector 0" or "sectors 0-33 and 65503-65535": the places written.
QString sectors_text(const sectors_write& write);
// "is" for one sector written, else "are".
QString is_or_are(const sectors_write& write);
// "the old sector 0 is saved in ..." or "the old sectors ... are saved in ...".
QString backup_text(const sectors_write& write);

// "\\.\PhysicalDrive0 is a read-only container image (EnCase image): it is
// only ever read; sector 0 left as it was" for such an image, refused before
// anything is read or written; empty for any other disk.
QString read_only_image_refusal(const drive_item_s& drive);

// Why nothing, or not all, of the table was written; `backup_path` is where
// the old sectors were saved, empty when they were not.
QString write_failure(const drive_item_s& drive, const QString& backup_path);

// "reread", "per_partition", ... for JSON.
QString reread_word(const platform::table_reread& result);
// Whether the system shows the new partitions, and why not.
QString reread_text(const platform::table_reread& result);
