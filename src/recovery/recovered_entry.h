// One entry a scan keeps, whichever engine found it: FAT keys it by start
// cluster, exFAT by where its entry set lies, NTFS by record number.
#pragma once

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

struct recovered_entry {
    int64_t key = 0;
    int64_t parent = 0;     // the key of the directory it was found in
    uint64_t start = 0;     // first cluster of its data; 0 where the engine reads it otherwise
    uint64_t size = 0;
    uint64_t valid_size = 0; // bytes written, zeros follow up to size; size where the format has no such length
    int64_t modified = 0;   // seconds since 1970-01-01 UTC; 0 where unknown
    int64_t created = 0;
    int64_t accessed = 0;
    uint32_t attributes = 0; // the engine's own attribute bits, which its rows carry
    bool directory = false;
    bool file = false;       // a row of its folder's file list, unless hidden
    bool deleted = false;
    bool in_deleted_directory = false;
    bool overwritten = false; // deleted, and its first cluster is in use again
    bool hidden = false;      // a record of the file system's own, never shown
    bool contiguous = false;  // its clusters follow one another, with no chain to read
    bool has_files = false;   // set by the mark pass on every directory above a file
    QString name;
    QList<const recovered_entry*> children; // into the container's own hash
};

// The text of a name field, up to its first zero or `most` characters.
QString entry_name(const char16_t* name, size_t most);
