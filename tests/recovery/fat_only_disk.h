// A hand-built FAT volume as the only disk, seen by the volume list as a
// scan would see it.
#pragma once

#include "disk/volume_list.h"
#include "fat_image_builder.h"

#include <string>

// Makes the disk image at `path` the only disk and returns its one volume; an
// empty volume, with a test failure, when the volume list does not show one.
volume_item_s only_disk_volume(const std::string& path);
// Saves `image` at `path` and makes it the only disk, as above.
volume_item_s fat_only_disk(const fat_image_builder& image, const std::string& path);
