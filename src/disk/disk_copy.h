// One copy of a disk into an image file, as both programs start it: checked
// (where it writes, the map it goes on from), then begun (the image opened,
// the map saved), then run by disk_imaging. A copy stopped is gone on with
// by a new disk_copy over the same output and map.
#pragma once

#include "disk/disk_imaging.h"
#include "disk/imaging_refusal.h"
#include "disk/imaging_target.h"
#include "platform/device_bytes.h"

#include <QString>

#include <memory>
#include <optional>

class disk_copy {
public:
    // The disk at `disk_path` ("\\.\PhysicalDriveN") copied into `output`
    // with its map at `map`: null, with `refusal` set, when the output or the
    // map lies on the disk, the disk cannot be opened, the map cannot be gone
    // on from, or the output exists without a map (unless `force`).
    static std::unique_ptr<disk_copy> checked(const QString& disk_path, const QString& output, const QString& map,
                                              bool force, imaging_refusal& refusal);

    // The room the image may lack where it goes.
    std::optional<room_shortage> short_of_room() const;
    // Opens the image and saves the map it starts from; empty, or why not.
    std::string begin();
    // Once begun.
    disk_imaging& imaging() { return *imaging_; }
    uint32_t sector_size() const { return disk_->sector_size(); }
    // What the map says of each stretch; while the copy runs, read only
    // from its own thread (in its reports).
    const rescue_blocks& blocks() const { return blocks_; }

private:
    disk_copy(std::unique_ptr<platform::device_bytes> disk, QString output, QString map, rescue_blocks blocks,
              platform::ddrescue_position position, bool fresh);

    std::unique_ptr<platform::device_bytes> disk_;
    QString output_;
    QString map_;
    rescue_blocks blocks_;
    platform::ddrescue_position position_; // where the map's rescue stood
    bool fresh_; // the image is written from scratch
    std::unique_ptr<platform::image_file> image_;
    std::optional<disk_imaging> imaging_;
};
