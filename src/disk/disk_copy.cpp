/*
 * Sets up a resumable copy of a disk into an image file with a map of what is copied. checked
 * refuses when the output or map lies on the imaged disk, when the disk will not open, or when an
 * existing map and image do not fit the disk. Otherwise it builds the object, which holds the open
 * disk and the starting blocks. begin opens the image and builds a disk_imaging that refers to
 * this object's disk, image and blocks, so the disk_copy must outlive the run. Calls go checked,
 * then begin, then imaging().
 */
#include "disk/disk_copy.h"

#include "platform/device.h"
#include "platform/open_bytes.h"

#include <QFileInfo>

namespace {

// What the copy goes on from: the blocks of a map that fits the disk and
// the image, and where its rescue stood; or a disk not yet tried; or why
// neither.
std::optional<rescue_blocks> where_to_start(const QString& output, const QString& map, uint64_t size, bool force,
                                            platform::ddrescue_position& position, imaging_refusal& refusal)
{
    // An existing map is gone on from only if it parses, fits the disk's size, and the image is a
    // regular file of exactly that size; only then is its position taken.
    if (QFileInfo::exists(map)) {
        const platform::ddrescue_map_reading reading = platform::read_ddrescue_map(map.toStdString());
        if (!reading.error.empty()) {
            refusal = {imaging_refusal::map_unreadable, map, {}, QString::fromStdString(reading.error)};
            return std::nullopt;
        }
        std::optional<rescue_blocks> blocks = rescue_blocks::of_map(reading.blocks, size);
        if (!blocks) {
            refusal = {imaging_refusal::map_of_another_disk, map, {}, {}, size};
            return std::nullopt;
        }
        const QFileInfo image(output);
        if (!image.isFile() || uint64_t(image.size()) != size) {
            refusal = {imaging_refusal::map_without_image, map, output, {}, size};
            return std::nullopt;
        }
        position = reading.position;
        return blocks;
    }
    // With no map, an existing output is refused unless forced; otherwise every block starts
    // untried.
    if (QFileInfo::exists(output) && !force) {
        refusal = {imaging_refusal::output_without_map, output, map};
        return std::nullopt;
    }
    return rescue_blocks(size);
}

} // namespace

std::unique_ptr<disk_copy> disk_copy::checked(const QString& disk_path, const QString& output, const QString& map,
                                              bool force, imaging_refusal& refusal)
{
    // Both files are checked against the disk's backing path before the disk is opened.
    const std::string backing = platform::device::backing_path(disk_path.toStdString());
    for (const QString& file : {output, map})
        if (std::optional<imaging_refusal> on_disk = on_imaged_disk(file, backing)) {
            refusal = *on_disk;
            return nullptr;
        }
    platform::opened_bytes disk = platform::open_bytes(disk_path.toStdString(), platform::device::generic_read,
                                                       platform::device::no_buffering);
    if (!disk.bytes) {
        refusal = {imaging_refusal::cannot_open_disk, disk_path, {}, QString::fromStdString(disk.why)};
        return nullptr;
    }
    // fresh comes from the map's absence alone, so a forced run over an existing output without a
    // map writes the image from scratch.
    const bool fresh = !QFileInfo::exists(map);
    platform::ddrescue_position position;
    // The blocks' size is the opened disk's size, so the map and image checks use what the device
    // reports.
    std::optional<rescue_blocks> blocks = where_to_start(output, map, disk.bytes->size(), force, position, refusal);
    if (!blocks)
        return nullptr;
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<disk_copy>(
        new disk_copy(std::move(disk.bytes), output, map, std::move(*blocks), position, fresh));
}

disk_copy::disk_copy(std::unique_ptr<platform::device_bytes> disk, QString output, QString map, rescue_blocks blocks,
                     platform::ddrescue_position position, bool fresh)
    : disk_(std::move(disk)), output_(std::move(output)), map_(std::move(map)), blocks_(std::move(blocks)),
      position_(position), fresh_(fresh)
{
}

std::optional<room_shortage> disk_copy::short_of_room() const
{
    // The leading :: calls the free function of the same name, passing fresh along.
    return ::short_of_room(output_, disk_->size(), fresh_);
}

std::string disk_copy::begin()
{
    std::string why;
    // The image is opened at the disk's size; a null result leaves why set by the open.
    image_ = platform::image_file::open(output_.toStdString(), disk_->size(), fresh_, why);
    if (!image_)
        return why;
    // The imaging object refers to this object's members. go_on_from runs before save_map so the
    // map written at once records the position gone on from.
    imaging_.emplace(*disk_, *image_, blocks_, map_.toStdString());
    imaging_->go_on_from(position_);
    return imaging_->save_map();
}
