/*
 * Resolves a UTF-16 path to a directory on a mounted volume. f_opendir checks the mount and lends
 * `dir` a heap long-name buffer and a 12-byte short name on its own stack. follow_path then walks
 * from the root one segment at a time. parse_segment cuts a segment and builds its 8.3 form,
 * find_entry scans the directory for a matching short or long name, and each matched directory's
 * start cluster becomes the next directory searched. The final segment is the one whose short name
 * carries name_last in byte 11.
 */
#include "recovery/fat/code_page.h"
#include "recovery/fat/fat_internal.h"
#include "recovery/fat/short_name.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr unsigned max_segment = 255;

bool is_separator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

bool is_forbidden(char16_t c)
{
    return c == u'"' || c == u'*' || c == u':' || c == u'<' || c == u'>' || c == u'?' ||
           c == u'|' || c == 0x7F;
}

// Takes the next segment of `*path` into `segment` and its 8.3 form into
// `sfn`; `*path` moves past it and the separators after it.
int parse_segment(const char16_t** path, char16_t* segment, uint8_t* sfn)
{
    const char16_t* p = *path;
    while (is_separator(*p))
        ++p;
    unsigned length = 0;
    // The segment stops at a separator or at any unit below 0x20, NUL included. With 255 units
    // already taken, a 256th valid unit fails the whole path.
    for (; p[length] >= 0x20 && !is_separator(p[length]); ++length) {
        if (length >= max_segment || is_forbidden(p[length]))
            return fat_invalid_name;
        segment[length] = p[length];
    }
    const char16_t* rest = p + length;
    while (is_separator(*rest))
        ++rest;
    *path = rest;
    // Trailing spaces and dots are trimmed, so "...", "." and ".." trim to nothing and are
    // refused.
    while (length && (segment[length - 1] == u' ' || segment[length - 1] == u'.'))
        --length;
    if (!length)
        return fat_invalid_name;
    segment[length] = 0;
    make_short_name(segment, length, sfn);
    // name_last is set when only the terminator follows the trailing separators, so in "a/b/" the
    // segment b is the last.
    if (*rest < 0x20)
        sfn[11] |= name_last;
    return fat_ok;
}

bool same_long_name(const char16_t* a, const char16_t* b)
{
    for (; *a && *b; ++a, ++b)
        if (upper_case(*a) != upper_case(*b))
            return false;
    return *a == *b;
}

// Positions `dir` on the entry of its directory that `segment` names.
int find_entry(fat_dir_s* dir, const char16_t* segment)
{
    int result = dir_rewind(dir);
    if (result)
        return result;
    do {
        result = dir_read_entry(dir);
        if (result)
            return result;
        // A short-name match counts only when the 8.3 form was built without loss; "readme.txt"
        // becomes "README  TXT" and is compared byte for byte with the entry's 11 name bytes.
        if (!(dir->short_name[11] & name_lossy) && std::memcmp(dir->entry, dir->short_name, 11) == 0)
            return fat_ok;
        // A deleted entry's long name is what it was called, not what a path reaches.
        if (!dir->deleted && dir->long_name_index != no_long_name &&
            same_long_name(dir->long_name, segment))
            return fat_ok;
        // The first nonzero result from stepping on ends the scan and is passed back unchanged.
        result = dir_advance(dir);
    } while (!result);
    return result;
}

// Leaves dir->start_cluster at the directory holding the last segment and
// `dir` on that segment's entry; `named` is false when the path is the root.
int follow_path(fat_dir_s* dir, const char16_t* path, bool& named)
{
    if (is_separator(*path))
        ++path;
    dir->start_cluster = 0;
    // named is false for "" or "/", which open the root.
    named = *path >= 0x20;
    if (!named)
        return dir_rewind(dir);
    char16_t segment[max_segment + 1];
    for (;;) {
        int result = parse_segment(&path, segment, dir->short_name);
        if (result)
            return result;
        result = find_entry(dir, segment);
        if (result)
            return result;
        if (dir->short_name[11] & name_last)
            return fat_ok;
        // A segment that is not the last must name a directory; a file there ends the walk.
        if (!(dir->entry[11] & fat_attr_directory))
            return fat_no_path;
        dir->start_cluster = entry_cluster(dir->fs, dir->entry);
    }
}

} // namespace

int f_opendir(fat_dir_s* dir, fat_fs_s* fs, const char16_t* path)
{
    if (!path)
        path = u"";
    dir->fs = nullptr;
    // A null `fs` is refused by validate_object before any member is used.
    int result = validate_object(fs, fs ? fs->mount_id : 0);
    if (result)
        return result;
    std::unique_ptr<char16_t[]> long_name(new (std::nothrow) char16_t[long_name_capacity]);
    if (!long_name)
        return fat_no_memory;
    dir->fs = fs;
    // The short name lives in this frame and the long-name buffer dies with unique_ptr, so both
    // pointers are cleared before returning.
    uint8_t short_name[12];
    dir->short_name = short_name;
    dir->long_name = long_name.get();
    bool named = false;
    result = follow_path(dir, path, named);
    // The path named an entry, which must be a directory; its start cluster becomes the one
    // opened.
    if (result == fat_ok && named) {
        if (dir->entry[11] & fat_attr_directory)
            dir->start_cluster = entry_cluster(fs, dir->entry);
        else
            result = fat_no_path;
    }
    if (result == fat_ok) {
        // mount_id is recorded only after a successful walk.
        dir->mount_id = fs->mount_id;
        result = dir_rewind(dir);
    }
    // A name not found anywhere along the path is reported as a missing path.
    if (result == fat_no_entry)
        result = fat_no_path;
    dir->short_name = nullptr;
    dir->long_name = nullptr;
    if (result)
        dir->fs = nullptr;
    return result;
}
