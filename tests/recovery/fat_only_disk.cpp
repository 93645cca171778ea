/*
 * Saves a built FAT image as the only disk, then enumerates volumes and returns that disk's one
 * volume for a test to scan.
 */
#include "fat_only_disk.h"

#include "test_support.h"

#include <gtest/gtest.h>

volume_item_s fat_only_disk(const fat_image_builder& image, const std::string& path)
{
    image.save(path);
    return only_disk_volume(path);
}

volume_item_s only_disk_volume(const std::string& path)
{
    test_support::use_disks({path});
    enumerate_volumes();
    EXPECT_EQ(volume_list().size(), 2);
    // Two entries mean the disk showed one volume, taken from index 1; any other count returns an
    // empty volume after the failed expectation.
    return volume_list().size() == 2 ? volume_list()[1] : volume_item_s();
}
