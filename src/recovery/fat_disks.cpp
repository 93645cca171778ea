/*
 * Forwards opening and rescanning the FAT disks to the disk layer.
 */
#include "recovery/fat_disks.h"

#include "recovery/fat/disk_layer.h"

void open_fat_disks()
{
    disk_startup();
}

void rescan_fat_disks()
{
    disk_rescan();
}
