/*
 * Turns blocks and a current position into ddrescue mapfile text, with '#' comment lines that the
 * parser skips, and hands that text to replace_file.
 */
#include "platform/ddrescue_map_writer.h"
#include "platform/replace_file.h"

#include <cinttypes>
#include <cstdio>

namespace platform {

std::string ddrescue_map_text(const std::vector<ddrescue_block>& blocks, const ddrescue_position& current)
{
    std::string text = "# Mapfile. Created by Zorvane\n# current_pos  current_status  current_pass\n";
    char line[80];
    // %08 pads each hex number to at least eight uppercase digits: the block {0x1000, 0x3000, '+'}
    // prints as "0x00001000  0x00002000  +", its size being end minus start.
    std::snprintf(line, sizeof line, "0x%08" PRIX64 "     %c               %u\n", current.pos, current.status,
                  current.pass);
    text += line;
    text += "#      pos        size  status\n";
    for (const ddrescue_block& b : blocks) {
        std::snprintf(line, sizeof line, "0x%08" PRIX64 "  0x%08" PRIX64 "  %c\n", b.start, b.end - b.start,
                      b.status);
        text += line;
    }
    return text;
}

std::string save_ddrescue_map(const std::string& path, const std::vector<ddrescue_block>& blocks,
                              const ddrescue_position& current)
{
    return replace_file(path, ddrescue_map_text(blocks, current), "the mapfile");
}

} // namespace platform
