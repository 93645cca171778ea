// A deep scan narrowed for one run: some types, or some stretches of the
// volume (the command line's --types and --free-space), and where the
// carving library finds the volume.
#pragma once

#include "disk/volume_list.h"
#include "libcarve/scan_scope.h"

#include <QString>

#include <string>
#include <vector>

using deep_scope = libcarve::scan_scope;

// Every type a deep scan can report, by extension.
std::vector<std::string> deep_scan_types();

// The stretches of `volume` its FAT or NTFS marks free; false when it holds
// neither or they cannot be read.
bool free_space_of(const volume_item_s& volume, std::vector<platform::byte_run>& runs);

// The carving library's name of the volume: its volume name without the
// trailing backslash.
QString carving_device(const volume_item_s& volume);
