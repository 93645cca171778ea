// The FAT driver keeps its own table of the disks: it is opened once at
// start-up and opened again whenever the volume list is refreshed.
#pragma once

void open_fat_disks();
void rescan_fat_disks();
