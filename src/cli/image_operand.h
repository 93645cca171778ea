// An image file where a DISK or VOLUME is taken: "disk.img", "disk.E01",
// "disk.img@4096"; for a VOLUME also "disk.img#2", the image's partition 2.
#pragma once

#include "cli/arguments.h"
#include "cli/command_table.h"

#include <QString>

#include <optional>
#include <string>

struct image_operand {
    std::string entry;   // the image as the image backend takes it
    QString stands_for;  // what names it then: disk "0", volume "#2", or "#" for the image's one volume
};

// The image the command's first operand names, when that is an existing
// file; none for a disk number, a device path, a mount path or a volume name.
std::optional<image_operand> image_operand_of(const cli_command& command, const arguments& args);
