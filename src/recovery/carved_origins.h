// Where carved files came from, as what was left of the volume's file
// systems told the deep scan: each record's origin, or none, and the
// folders that list them by it.
#pragma once

#include "recovery/raw_file.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct carved_origin {
    QString folder; // "/DCIM/100CANON", "/?/100CANON" where the chain broke, "" for the top
    QString name;   // "IMG_0001.JPG"
    QString source; // what named it: "fat", "exfat", "ntfs", "metadata"
    int64_t modified = 0; // seconds since 1970-01-01 UTC; 0 where unknown
    int64_t created = 0;
    int64_t accessed = 0;

    QString path() const { return folder + QLatin1Char('/') + name; }
    bool operator==(const carved_origin&) const = default;
};

class carved_origins {
public:
    struct folder {
        QString path;               // "/DCIM/100CANON"; a folder by kind, "/jpg", for files without a name
        std::vector<int64_t> files; // record indexes, in the records' order
    };

    // Takes one origin or none per record, in the records' order; a record
    // that is a copy of another (`copy_of`, when given, >= 0) is in no folder.
    void assign(const std::vector<raw_file_s>& records, std::vector<std::optional<carved_origin>> by_record,
                const std::vector<int64_t>& copy_of);
    void clear() { *this = carved_origins(); }

    // No record has an origin.
    bool empty() const { return named_ == 0; }
    const carved_origin* of(int64_t index) const;
    const std::vector<std::optional<carved_origin>>& by_record() const { return by_record_; }
    // Every folder that lists files, each after its parent's files' folder
    // and before the folders beside it: the order of a tree walked depth first.
    const std::vector<folder>& folders() const { return folders_; }

private:
    std::vector<std::optional<carved_origin>> by_record_;
    std::vector<folder> folders_;
    size_t named_ = 0;
};
