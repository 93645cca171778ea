// Why a disk is not copied into an image: a kind and the names each kind is
// told with; each face words it in its own language.
#pragma once

#include <QString>

#include <cstdint>

struct imaging_refusal {
    enum kind_t {
        none,
        cannot_open_disk,   // detail: why, as the open says
        is_the_disk,        // file: the output or map; other: the image being copied
        lies_on_the_disk,   // file: the output or map; other: the device being copied
        map_unreadable,     // file: the map; detail: why, with its line
        map_of_another_disk, // file: the map; size: the disk's bytes
        map_without_image,  // file: the map; other: the output, not an image of size bytes
        output_without_map, // file: the output, which exists; other: the map it lacks
    } kind = none;
    QString file{};
    QString other{};
    QString detail{};
    uint64_t size = 0;
};
