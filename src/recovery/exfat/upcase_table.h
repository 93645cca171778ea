// The volume's up-case table, which the name hashes of its entry sets are
// made with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace exfat {

class upcase_table {
public:
    // Without a table, ASCII letters alone are folded.
    upcase_table() = default;
    // The table as stored: a run of 0xFFFF, n stands for n characters that
    // map to themselves. False, keeping the table as it was, when the
    // stored bytes do not make one.
    bool load(const uint8_t* stored, size_t bytes);

    char16_t operator()(char16_t c) const;
    // The hash of a name as its stream entry keeps it.
    uint16_t name_hash(std::u16string_view name) const;

private:
    std::vector<char16_t> map_;
};

} // namespace exfat
