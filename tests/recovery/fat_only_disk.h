// A hand-built FAT volume as the only disk, seen by the FAT driver and the
// volume list as a scan would see it.
#pragma once

#include "disk/volume_list.h"
#include "fat_image_builder.h"

#include <string>

// Saves `image` at `path`, makes it the only disk and returns its volume; an
// empty volume, with a test failure, when the volume list does not show it.
volume_item_s fat_only_disk(const fat_image_builder& image, const std::string& path);
