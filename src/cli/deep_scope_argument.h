// --types and --free-space on the command line: a deep scan narrowed to
// some types, or to the clusters the volume's file system marks free.
#pragma once

#include "cli/arguments.h"
#include "disk/volume_list.h"
#include "recovery/deep_scope.h"

#include <QString>

// The types --types names (comma-separated extensions, as the carving
// library's configuration names them); false with `error` naming the
// unknown ones and listing the known.
bool read_types(const arguments& args, deep_scope& scope, QString& error);

// With --free-space, the free runs of `volume`; false with `error` set when
// it holds no FAT or NTFS whose free clusters can be read.
bool read_free_space(const arguments& args, const volume_item_s& volume, deep_scope& scope, QString& error);
