// Arbitrary UTF-16 paths followed on a small volume with long, short, GBK
// and deleted names.
#include "fat_image_builder.h"

#include "platform/bytes/byte_source.h"
#include "platform/bytes/little_endian.h"
#include "recovery/fat/fat_volume.h"

#include <cstdlib>
#include <string>

namespace {

std::vector<uint8_t> volume;
platform::memory_source* source = nullptr;
fat_fs_s fs;

std::vector<uint8_t> build_volume()
{
    fat_image_builder image(2880, 1, 224);
    // Root entry 1 is directory SUB at cluster 5 with a long name of non-ASCII units; entry 2 is a
    // directory at cluster 6 whose short name is raw high bytes.
    put_short_entry(image.root_entry(1), "SUB        ", 0x10, 5, 0);
    put_long_name(image.root_entry(1), u"Sub Folder \u00C4\u0436");
    put_short_entry(image.root_entry(2), "\xD6\xD0\xCE\xC4       ", 0x10, 6, 0);
    // A first byte of 0xE5 marks this entry as deleted.
    put_short_entry(image.root_entry(3), "\xE5" "ONE    TXT", 0x20, 7, 10);
    put_short_entry(image.root_entry(4), "FILE    TXT", 0x20, 8, 10);
    put_short_entry(image.cluster(5), "..         ", 0x10, 0, 0);
    // Cluster 5 holds .. back to the root and LOOP pointing at cluster 5 itself, so a path may
    // repeat LOOP without end.
    put_short_entry(image.cluster(5) + 32, "LOOP       ", 0x10, 5, 0); // points at itself
    put_short_entry(image.cluster(6), "X       TXT", 0x20, 0, 0);
    return image.bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    unsetenv("ZORVANE_DEBUG_LOG");
    volume = build_volume();
    source = new platform::memory_source(volume);
    if (f_mount(&fs, *source, 0) != fat_ok)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string path;
    // Each two input bytes make one little-endian UTF-16 unit, and an odd last byte is dropped, so
    // 5 bytes give 2 units.
    for (size_t i = 0; i + 1 < size; i += 2)
        path += char16_t(platform::le16(data + i));
    fat_dir_s dir;
    if (f_opendir(&dir, &fs, path.c_str()) != fat_ok)
        return 0;
    char16_t long_name[64];
    // At most 32 entries are read, and the loop also ends on an error or on an entry with an empty
    // short name.
    for (int i = 0; i < 32; ++i) {
        fat_info_s info;
        info.long_name = long_name;
        info.long_name_size = 64;
        if (f_readdir(&dir, &info) != fat_ok || !info.short_name[0])
            break;
    }
    return 0;
}
