// DISK on the command line: a disk number or its \\.\PhysicalDriveN path
// (an image file named there is made disk 0 first: image_operand.h).
#pragma once

#include "disk/drive_list.h"

#include <QString>

// The drive-list entry the argument names (the list is enumerated first), or
// null with `error` set.
const drive_item_s* find_disk(const QString& argument, QString& error);

// find_disk, then opened for reading as the search will, so that a disk we
// may not read is an error and not an empty result.
const drive_item_s* find_readable_disk(const QString& argument, QString& error);

