/*
 * Checks the GBK code-page functions four ways: fixed codes converted in both directions, codes
 * outside the mapping giving 0, the two directions inverting each other over every code from 0x80
 * up, and `upper_case` across several case classes. A last test rebuilds the tables with their
 * generator and compares the output byte for byte with the source the build holds.
 */
#include "recovery/fat/code_page.h"
#include "recovery/fat/gbk_tables.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace {

TEST(code_page, known_codes_convert_both_ways)
{
    struct row {
        uint16_t gbk;
        char16_t unicode;
    };
    // Single-byte and double-byte codes sit in one table, and each row is checked in both
    // directions.
    const row rows[] = {
        {0x41, u'A'},      {0x7F, 0x7F},       {0x80, 0x20AC},     {0xB0A1, 0x554A},
        {0xD6D0, 0x4E2D},  {0xCEC4, 0x6587},   {0xA1A1, 0x3000},   {0xA3C1, 0xFF21},
        {0xA8A4, 0x00E0},  {0x8140, 0x4E02},   {0xFE4F, 0xFA29},
    };
    for (const row& r : rows) {
        EXPECT_EQ(gbk_to_unicode(r.gbk), r.unicode) << std::hex << r.gbk;
        EXPECT_EQ(unicode_to_gbk(r.unicode), r.gbk) << std::hex << unsigned(r.unicode);
    }
}

TEST(code_page, codes_outside_the_mapping_give_zero)
{
    // A zero result is how both functions report an unmapped code, so zero never appears as a
    // mapped value.
    for (uint16_t code : {0x81, 0xFF, 0xA140, 0xFEFE, 0x817F})
        EXPECT_EQ(gbk_to_unicode(code), 0) << std::hex << code;
    for (char16_t ch : {char16_t(0x0080), char16_t(0xE5E5), char16_t(0xFFFF), char16_t(0x00C0)})
        EXPECT_EQ(unicode_to_gbk(ch), 0) << std::hex << unsigned(ch);
}

// Every code the table maps comes back from its value, and every code
// outside the lead and trail ranges maps to none.
TEST(code_page, both_directions_are_inverse_over_every_code)
{
    size_t mapped = 0;
    // Starts at 0x80, so single-byte ASCII is not counted; a zero value marks an unmapped code and
    // is skipped.
    for (unsigned code = 0x80; code <= 0xFFFF; ++code) {
        const char16_t value = gbk_to_unicode(uint16_t(code));
        if (value == 0)
            continue;
        ++mapped;
        // ASSERT stops at the first mismatch instead of reporting thousands of failures.
        ASSERT_EQ(unicode_to_gbk(value), code) << std::hex << code;
    }
    EXPECT_EQ(mapped, 21792u); // the codes CP936 maps beyond ASCII
}

TEST(code_page, upper_case_covers_each_class)
{
    struct row {
        char16_t lower;
        char16_t upper;
    };
    const row rows[] = {
        {u'a', u'A'},       {u'z', u'Z'},       {0x00E0, 0x00C0},   {0x00FE, 0x00DE},
        {0x00FF, 0x0178},   {0x0101, 0x0100},   {0x0133, 0x0132},   {0x013A, 0x0139},
        {0x014B, 0x014A},   {0x0177, 0x0176},   {0x017E, 0x017D},   {0x0192, 0x0191},
        {0x03B1, 0x0391},   {0x03C9, 0x03A9},   {0x0430, 0x0410},   {0x044F, 0x042F},
        {0x0451, 0x0401},   {0x045F, 0x040F},   {0x2170, 0x2160},   {0x217F, 0x216F},
        {0xFF41, 0xFF21},   {0xFF5A, 0xFF3A},   {0x00A1, u'!'},     {0x00A2, 0xFFE0},
        {0x00A3, 0xFFE1},   {0x00A5, 0xFFE5},   {0x00AC, 0xFFE2},   {0x00AF, 0xFFE3},
    };
    for (const row& r : rows)
        EXPECT_EQ(upper_case(r.lower), r.upper) << std::hex << unsigned(r.lower);
    // No case, or already upper case.
    for (char16_t ch : {u'A', u'0', u'_', char16_t(0x00F7), char16_t(0x00C0), char16_t(0x03C2),
                        char16_t(0x0131), char16_t(0x0138), char16_t(0x4E2D), char16_t(0xFF21)})
        EXPECT_EQ(upper_case(ch), ch) << std::hex << unsigned(ch);
}

// The tables are generated from the C library's CP936 converter: made
// again here, they are what the source holds.
TEST(code_page, tables_are_what_their_generator_makes)
{
    // The converter is opened only to learn whether the C library has CP936, since the generator
    // depends on it; it is closed right away.
    const iconv_t converter = iconv_open("UTF-16LE", "CP936");
    if (converter == iconv_t(-1))
        return test_support::skip_missing("the C library's CP936 converter");
    iconv_close(converter);
    // Single quotes make the shell take each path as one word.
    const std::string made = test_support::output_of("'" GBK_GENERATOR "'");
    // Empty output means the generator did not run, and comparing would then prove nothing.
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(made == test_support::output_of("cat '" GBK_TABLES_SOURCE "'"))
        << "src/recovery/fat/gbk_tables.cpp differs from what tools/gbk/make_gbk_tables.cpp makes";
}

} // namespace
