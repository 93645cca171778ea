// The GBK (code page 936) -> Unicode mapping: one dense array over the
// double-byte codes, and the one single-byte code above ASCII.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr unsigned gbk_first_lead = 0x81, gbk_last_lead = 0xFE;
constexpr unsigned gbk_first_trail = 0x40, gbk_last_trail = 0xFE;
constexpr unsigned gbk_trails = gbk_last_trail - gbk_first_trail + 1;
constexpr size_t gbk_double_byte_codes = (gbk_last_lead - gbk_first_lead + 1) * gbk_trails;

// The Unicode value of code 0x80 (the euro sign).
extern const uint16_t gbk_byte_0x80;
// The Unicode value of each double-byte code, row by lead byte; 0 where the
// code has none.
extern const uint16_t gbk_double_byte_table[gbk_double_byte_codes];
