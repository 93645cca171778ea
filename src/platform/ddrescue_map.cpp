/*
 * Parses ddrescue mapfile text into a current position, the list of every block, and a
 * ddrescue_map of the finished ('+') blocks. parse_ddrescue_map checks the lines in order and
 * stops at the first fault, returning an empty reading with only the error set. read_ddrescue_map
 * loads a whole file first and puts the path in front of that error. ddrescue_map joins finished
 * areas that touch, so rescued can answer any range with one binary search.
 */
#include "platform/ddrescue_map.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {

namespace {

// "0x1F000" or "126976"; false for anything else, an overflow included.
bool parse_number(std::string_view text, uint64_t& value)
{
    unsigned base = 10;
    // Base 16 is chosen only for "0x" or "0X" followed by at least one character; "0x" alone stays
    // decimal and fails on the 'x', and bare hex such as "1F" fails as decimal.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return false;
        // The check runs before the multiply: for base 10 and digit 6, any value above
        // 1844674407370955160 would go past UINT64_MAX.
        if (value > (UINT64_MAX - digit) / base)
            return false;
        value = value * base + digit;
    }
    return true;
}

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos)
            return out;
        const size_t end = std::min(line.find_first_of(" \t", at), line.size());
        out.push_back(line.substr(at, end - at));
        at = end;
    }
}

bool one_of(std::string_view field, std::string_view statuses)
{
    return field.size() == 1 && statuses.find(field[0]) != std::string_view::npos;
}

// Reads a current-position line "pos status [pass]"; why it is not one, or
// empty when it is.
std::string read_current_position(const std::vector<std::string_view>& f, ddrescue_position& position)
{
    uint64_t pass = 1;
    if (f.size() < 2 || f.size() > 3)
        return "expected the current position \"pos status [pass]\"";
    if (!parse_number(f[0], position.pos))
        return "current position is not a number";
    if (!one_of(f[1], "?*/-FG+"))
        return "current status is not one of ? * / - F G +";
    // The pass must fit in 32 bits before it is stored as unsigned.
    if (f.size() == 3 && (!parse_number(f[2], pass) || pass > UINT32_MAX))
        return "current pass is not a number";
    position.status = f[1][0];
    position.pass = unsigned(pass);
    return {};
}

} // namespace

ddrescue_map::ddrescue_map(std::vector<area> finished)
{
    // An area that starts exactly where the last one ended extends it, so {0,100} and {100,250}
    // become {0,250}; other empty areas are dropped.
    for (const area& a : finished) {
        if (!finished_.empty() && finished_.back().end == a.start)
            finished_.back().end = a.end;
        else if (a.end > a.start)
            finished_.push_back(a);
    }
}

bool ddrescue_map::rescued(uint64_t offset, uint64_t length) const
{
    if (length == 0)
        return true;
    // upper_bound finds the first area that starts after offset; only the area before it can hold
    // offset. Because touching areas were joined, rescued(150, 50) over {0,100} and {100,200} is
    // checked against {0,200} and is true.
    const auto after = std::upper_bound(finished_.begin(), finished_.end(), offset,
                                        [](uint64_t at, const area& a) { return at < a.start; });
    if (after == finished_.begin())
        return false;
    const area& a = *(after - 1);
    return offset < a.end && length <= a.end - offset;
}

ddrescue_map_reading parse_ddrescue_map(std::string_view text)
{
    std::vector<ddrescue_map::area> finished;
    std::vector<ddrescue_block> blocks;
    bool have_position = false;
    ddrescue_position position;
    uint64_t previous_end = 0;
    unsigned number = 0;
    // A fault discards every block read so far; the line number counts every line, comment lines
    // and blank lines included.
    const auto fault = [&](const std::string& why) {
        return ddrescue_map_reading{{}, {}, {}, "line " + std::to_string(number) + ": " + why};
    };
    while (!text.empty()) {
        ++number;
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // Drops the carriage return of CRLF line endings so that the last field parses.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::vector<std::string_view> f = fields(line);
        // A comment is recognised only by '#' at the start of its first field; f[0] is never
        // empty, because fields skips runs of blanks.
        if (f.empty() || f[0][0] == '#')
            continue;
        if (!have_position) {
            const std::string why = read_current_position(f, position);
            if (!why.empty())
                return fault(why);
            have_position = true;
            continue;
        }
        uint64_t pos = 0;
        uint64_t size = 0;
        if (f.size() != 3)
            return fault("expected a block \"pos size status\"");
        if (!parse_number(f[0], pos))
            return fault("block position is not a number");
        if (!parse_number(f[1], size) || size > UINT64_MAX - pos)
            return fault("block size is not a number or runs past 2^64");
        if (!one_of(f[2], "?*/-+"))
            return fault("block status is not one of ? * / - +");
        // Blocks may touch but not overlap, because previous_end is exclusive: pos 0x2000 after
        // the block 0x1000 with size 0x1000 is accepted.
        if (pos < previous_end)
            return fault("block overlaps or precedes the one before it");
        previous_end = pos + size;
        blocks.push_back({pos, pos + size, f[2][0]});
        if (f[2][0] == '+')
            finished.push_back({pos, pos + size});
    }
    if (!have_position)
        return {{}, {}, {}, "no current-position line: not a ddrescue mapfile"};
    return {ddrescue_map(std::move(finished)), std::move(blocks), position, {}};
}

ddrescue_map_reading read_ddrescue_map(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {{}, {}, {}, "cannot read the mapfile " + path + ": " + std::strerror(errno)};
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ddrescue_map_reading reading = parse_ddrescue_map(text);
    if (!reading.error.empty())
        reading.error = "mapfile " + path + " " + reading.error;
    return reading;
}

} // namespace platform
