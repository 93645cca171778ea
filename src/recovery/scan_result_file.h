// The scan-result file (*.sav): a 256-byte header holding the scanned
// volume's device path, then the carved records, 32 bytes each, little-endian.
// The first version has no magic number and no count: the length says how
// many records there are. The second keeps where carved files came from:
// its header holds "ZORVSAV" and the version byte 2 at 240 (the path ends
// before) and the count of records at 248; after the records, one entry per
// file with an origin: its index, its three times (8 bytes each), then its
// source and its path, each a 16-bit length and UTF-8 bytes. The third
// (version byte 3) also keeps which files are still live files of the volume
// and which repeat another's bytes: after the records, the number of live
// marks (8 bytes: 0 where the volume did not tell, else one per record) and
// a byte each, 1 for a live file; the number of copies (8 bytes) and, by
// increasing index, each copy's index and the index of the first file with
// its bytes (8 bytes each); then the origins as in the second. A file is
// written in the oldest version that keeps all it holds, so that older
// readers read what they can.
#pragma once

#include "recovery/carved_origins.h"
#include "recovery/raw_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <vector>

constexpr size_t scan_header_size = 256;
constexpr size_t scan_record_size = 32;

struct scan_results_s {
    QString device_path;
    std::vector<raw_file_s> records;
    std::vector<std::optional<carved_origin>> origins; // one per record, or none at all
    std::vector<int64_t> copy_of; // by record: the first file with its bytes, or -1; or none at all
    std::vector<uint8_t> live;    // by record: 1 for a live file; none where the volume did not tell
};

// The file's bytes; the path, in the local 8-bit code page, is cut to 255
// bytes in the first version, to 239 in the others.
QByteArray encode_scan_results(const scan_results_s& results);

// 0, or -1 when the bytes are not a scan-result file: too short, a length
// that is not the header plus whole records, no device path, a record whose
// index is not its position, or a negative offset or size. `out` is written
// only on success. A file of a later version is refused as well when its
// count does not fit its length, or an origin is cut short, names a record
// that is not there or one named before; of the third, when its live marks
// are not one per record, each 0 or 1, or a copy's first file is not an
// earlier one that is no copy itself.
int decode_scan_results(QByteArrayView bytes, scan_results_s* out);

// Writes the file `name` (8-bit text, used as it stands) by way of a
// temporary file beside it. -1, changing nothing, when there are no records
// or the file cannot be written whole: a file there before stays as it was.
int write_scan_result_file(const QByteArray& name, const scan_results_s& results);

// Reads and decodes the file `name`, which must be a regular file holding
// exactly the records its size tells; 0, or -1 leaving `out` alone.
int read_scan_result_file(const QByteArray& name, scan_results_s* out);
