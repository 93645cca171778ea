// The 8.3 form a path segment is looked up by: the bytes of a short-name
// entry that stands for it, and whether it stands for it at all.
#include "recovery/fat/code_page.h"
#include "recovery/fat/short_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct short_name_case {
    std::u16string segment;
    std::string bytes; // the 11 bytes of the entry
    bool lossy;
};

std::string narrow(const std::u16string& s)
{
    std::string n;
    for (char16_t c : s)
        n += c < 0x80 ? char(c) : '~';
    return n;
}

std::u16string gbk(uint16_t code)
{
    return std::u16string(1, gbk_to_unicode(code));
}

TEST(short_name, segments_become_the_entries_they_stand_for)
{
    const std::u16string zhong = u"\u4E2D"; // GBK D6 D0
    const std::u16string wen = u"\u6587";   // GBK CE C4
    const short_name_case cases[] = {
        // Names that are an 8.3 name already, in any case.
        {u"readme.txt", "README  TXT", false},
        {u"NOEXT", "NOEXT      ", false},
        {u"a", "A          ", false},
        {u"8CHARSXX.ABC", "8CHARSXXABC", false},
        {u"LONGNA~1.TXT", "LONGNA~1TXT", false}, // a numeric tail is an ordinary character
        {zhong + wen + u".txt", "\xD6\xD0\xCE\xC4    TXT", false},
        // Long names: the basis name only, so two of them can share it.
        {u"Long File 1.txt", "LONGFILETXT", true},
        {u"Long File 2.txt", "LONGFILETXT", true},
        {u"verylongname.text", "VERYLONGTEX", true},
        {u"lead space.txt", "LEADSPACTXT", true},
        // Dots: leading ones go, the last one starts the extension, others go.
        {u".hidden", "HIDDEN     ", true},
        {u"..twice", "TWICE      ", true},
        {u"a.b.c", "AB      C  ", true},
        {u"archive.tar.gz", "ARCHIVETGZ ", true},
        // Characters a short name cannot hold become '_'.
        {u"a+b,c;d", "A_B_C_D    ", true},
        {u"x=y[1].z", "X_Y_1_  Z  ", true},
        {u"\u00C4rger", "_RGER      ", true}, // no GBK code
        // A double-byte character that no longer fits ends its part.
        {u"abcdefg" + zhong + u".txt", "ABCDEFG TXT", true},
        {u"x." + zhong + wen, "X       \xD6\xD0 ", true},
        // A first byte of E5 would read as a deleted entry: it is kept as 05.
        {gbk(0xE5A1) + u"Z.TXT", "\x05\xA1Z     TXT", false},
    };
    for (const short_name_case& c : cases) {
        SCOPED_TRACE(narrow(c.segment));
        uint8_t sfn[12];
        make_short_name(c.segment.data(), unsigned(c.segment.size()), sfn);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sfn), 11), c.bytes);
        EXPECT_EQ(sfn[11], c.lossy ? name_lossy : 0);
    }
}

} // namespace
