#include "recovery/scan_result_file.h"

#include "platform/bytes/little_endian.h"
#include "recovery/new_file.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t max_path_bytes = scan_header_size - 1; // room for the terminator

void put_int64(char* at, int64_t value)
{
    platform::put_le64(reinterpret_cast<uint8_t*>(at), uint64_t(value));
}

int64_t get_int64(const char* at)
{
    return int64_t(platform::le64(reinterpret_cast<const uint8_t*>(at)));
}

void encode_record(const raw_file_s& record, char* at)
{
    put_int64(at, record.index);
    put_int64(at + 8, record.offset);
    put_int64(at + 16, record.size);
    std::memcpy(at + 24, record.extension, sizeof record.extension);
}

raw_file_s decode_record(const char* at)
{
    raw_file_s record;
    record.index = get_int64(at);
    record.offset = get_int64(at + 8);
    record.size = get_int64(at + 16);
    std::memcpy(record.extension, at + 24, sizeof record.extension);
    return record;
}

// The header's text up to its first zero, or all of it when it has none.
QString header_path(QByteArrayView header)
{
    const qsizetype end = header.indexOf('\0');
    return QString::fromLocal8Bit(end < 0 ? header : header.first(end));
}

// The device path, if the header is followed by whole records and at least one.
bool decode_header(QByteArrayView header, uint64_t file_length, QString* device_path)
{
    if (file_length < scan_header_size + scan_record_size ||
        (file_length - scan_header_size) % scan_record_size != 0)
        return false;
    *device_path = header_path(header);
    return !device_path->isEmpty();
}

// Appends the whole records of `bytes`, each of which must carry its position
// among all records as its index; false at a partial or bad record.
bool decode_records(QByteArrayView bytes, std::vector<raw_file_s>* records)
{
    if (size_t(bytes.size()) % scan_record_size != 0)
        return false;
    for (qsizetype at = 0; at < bytes.size(); at += qsizetype(scan_record_size)) {
        const raw_file_s record = decode_record(bytes.data() + at);
        // The page takes indexes as positions in the records.
        if (record.index != int64_t(records->size()) || record.offset < 0 || record.size < 0)
            return false;
        records->push_back(record);
    }
    return true;
}

// Exactly `length` bytes, or false.
bool read_exactly(QFile& file, char* into, qint64 length)
{
    return file.read(into, length) == length;
}

// Writes the file's bytes at `path`, a new file of ours.
bool write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

QByteArray encode_scan_results(const QString& device_path, const std::vector<raw_file_s>& records)
{
    QByteArray bytes(qsizetype(scan_header_size + scan_record_size * records.size()), '\0');
    const QByteArray path = device_path.toLocal8Bit().left(qsizetype(max_path_bytes));
    std::memcpy(bytes.data(), path.constData(), size_t(path.size()));
    char* at = bytes.data() + scan_header_size;
    for (const raw_file_s& record : records) {
        encode_record(record, at);
        at += scan_record_size;
    }
    return bytes;
}

int decode_scan_results(QByteArrayView bytes, scan_results_s* out)
{
    if (size_t(bytes.size()) < scan_header_size)
        return -1;
    scan_results_s results;
    if (!decode_header(bytes.first(qsizetype(scan_header_size)), uint64_t(bytes.size()),
                       &results.device_path) ||
        !decode_records(bytes.sliced(qsizetype(scan_header_size)), &results.records))
        return -1;
    *out = std::move(results);
    return 0;
}

int write_scan_result_file(const QByteArray& name, const QString& device_path,
                           const std::vector<raw_file_s>& records)
{
    if (records.empty())
        return -1;
    const QByteArray bytes = encode_scan_results(device_path, records);
    return replace_file(QFile::decodeName(name), [&](const QString& path) { return write_bytes(path, bytes); })
               ? 0
               : -1;
}

int read_scan_result_file(const QByteArray& name, scan_results_s* out)
{
    // Without waiting: a FIFO given for a file would otherwise hold the open
    // until something writes to it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Only a regular file's size tells how many records it holds.
    struct stat st;
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return -1;
    }
    char header[scan_header_size];
    scan_results_s results;
    if (!read_exactly(file, header, sizeof header) ||
        !decode_header(QByteArrayView(header, sizeof header), uint64_t(st.st_size), &results.device_path))
        return -1;
    // Checked a chunk at a time, so that a large file of another kind is
    // refused at its first bad record rather than read whole; and no more
    // records than its size holds, should it grow meanwhile.
    char chunk[2048 * scan_record_size];
    for (uint64_t left = uint64_t(st.st_size) - scan_header_size; left > 0;) {
        const qint64 length = qint64(std::min<uint64_t>(left, sizeof chunk));
        if (!read_exactly(file, chunk, length) || !decode_records(QByteArrayView(chunk, length), &results.records))
            return -1;
        left -= uint64_t(length);
    }
    char more;
    if (file.read(&more, 1) != 0)
        return -1;
    *out = std::move(results);
    return 0;
}
