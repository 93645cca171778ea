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
// Where the later versions mark themselves, and keep their count of records.
constexpr size_t version_at = 240;
constexpr size_t count_at = 248;
constexpr char version_mark[7] = {'Z', 'O', 'R', 'V', 'S', 'A', 'V'};
constexpr int latest_version = 3;
// An origin's index and three times.
constexpr size_t origin_fixed_bytes = 32;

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

// What a header tells: the device path, the number of records that follow
// it, and the version, which tells what follows those.
struct decoded_header {
    QString device_path;
    uint64_t records = 0;
    int version = 1;
};

// The version a header's mark names; 1 where it has none.
int marked_version(QByteArrayView header)
{
    const int version = header[qsizetype(version_at + sizeof version_mark)];
    const bool marked = std::memcmp(header.data() + version_at, version_mark, sizeof version_mark) == 0 &&
                        version >= 2 && version <= latest_version &&
                        header.first(qsizetype(version_at)).contains('\0');
    return marked ? version : 1;
}

// The header, if whole records follow it, at least one: as many as the
// length holds in the first version, as many as it counts in the others.
bool decode_header(QByteArrayView header, uint64_t file_length, decoded_header* out)
{
    if (file_length < scan_header_size + scan_record_size)
        return false;
    const uint64_t room = (file_length - scan_header_size) / scan_record_size;
    out->version = marked_version(header);
    if (out->version > 1) {
        out->records = get_int64(header.data() + count_at);
        if (out->records == 0 || out->records > room)
            return false;
    } else {
        if ((file_length - scan_header_size) % scan_record_size != 0)
            return false;
        out->records = room;
    }
    out->device_path = header_path(header.first(qsizetype(out->version > 1 ? version_at : scan_header_size)));
    return !out->device_path.isEmpty();
}

void put_text(QByteArray& bytes, const QString& text)
{
    const QByteArray utf8 = text.toUtf8().left(0xFFFF);
    uint8_t length[2];
    platform::put_le16(length, uint16_t(utf8.size()));
    bytes.append(reinterpret_cast<const char*>(length), 2).append(utf8);
}

void encode_origins(const std::vector<std::optional<carved_origin>>& origins, QByteArray& bytes)
{
    for (size_t i = 0; i < origins.size(); ++i) {
        if (!origins[i])
            continue;
        char fixed[origin_fixed_bytes];
        put_int64(fixed, int64_t(i));
        put_int64(fixed + 8, origins[i]->modified);
        put_int64(fixed + 16, origins[i]->created);
        put_int64(fixed + 24, origins[i]->accessed);
        bytes.append(fixed, sizeof fixed);
        put_text(bytes, origins[i]->source);
        put_text(bytes, origins[i]->path());
    }
}

// A 16-bit length and its UTF-8 bytes at `at`, which moves past them.
bool take_text(QByteArrayView bytes, qsizetype& at, QString& text)
{
    if (bytes.size() - at < 2)
        return false;
    const qsizetype length = platform::le16(reinterpret_cast<const uint8_t*>(bytes.data() + at));
    if (bytes.size() - at - 2 < length)
        return false;
    text = QString::fromUtf8(bytes.sliced(at + 2, length));
    at += 2 + length;
    return true;
}

// The origins after the records, for `count` of them, each index after the last.
bool decode_origins(QByteArrayView bytes, size_t count, std::vector<std::optional<carved_origin>>* origins)
{
    origins->assign(count, std::nullopt);
    int64_t last = -1;
    for (qsizetype at = 0; at < bytes.size();) {
        if (bytes.size() - at < qsizetype(origin_fixed_bytes))
            return false;
        const int64_t index = get_int64(bytes.data() + at);
        if (index <= last || uint64_t(index) >= count)
            return false;
        carved_origin origin;
        origin.modified = get_int64(bytes.data() + at + 8);
        origin.created = get_int64(bytes.data() + at + 16);
        origin.accessed = get_int64(bytes.data() + at + 24);
        at += qsizetype(origin_fixed_bytes);
        QString path;
        if (!take_text(bytes, at, origin.source) || !take_text(bytes, at, path) || !path.startsWith(u'/'))
            return false;
        const qsizetype slash = path.lastIndexOf(u'/');
        origin.folder = path.left(slash);
        origin.name = path.mid(slash + 1);
        (*origins)[size_t(index)] = std::move(origin);
        last = index;
    }
    return true;
}

size_t copies_in(const std::vector<int64_t>& copy_of)
{
    return size_t(std::count_if(copy_of.begin(), copy_of.end(), [](int64_t first) { return first >= 0; }));
}

void encode_marks(const scan_results_s& results, QByteArray& bytes)
{
    char number[8];
    put_int64(number, int64_t(results.live.size()));
    bytes.append(number, sizeof number);
    for (const uint8_t live : results.live)
        bytes.append(live ? '\1' : '\0');
    put_int64(number, int64_t(copies_in(results.copy_of)));
    bytes.append(number, sizeof number);
    for (size_t i = 0; i < results.copy_of.size(); ++i) {
        if (results.copy_of[i] < 0)
            continue;
        char pair[16];
        put_int64(pair, int64_t(i));
        put_int64(pair + 8, results.copy_of[i]);
        bytes.append(pair, sizeof pair);
    }
}

// The live marks at `at`, which moves past them: none, or a 0 or 1 for each of `count` records.
bool take_live(QByteArrayView bytes, qsizetype& at, size_t count, std::vector<uint8_t>* live)
{
    if (bytes.size() - at < 8)
        return false;
    const uint64_t marks = uint64_t(get_int64(bytes.data() + at));
    at += 8;
    if ((marks != 0 && marks != count) || uint64_t(bytes.size() - at) < marks)
        return false;
    const QByteArrayView taken = bytes.sliced(at, qsizetype(marks));
    if (std::any_of(taken.begin(), taken.end(), [](char m) { return m != 0 && m != 1; }))
        return false;
    live->assign(taken.begin(), taken.end());
    at += qsizetype(marks);
    return true;
}

// The copies at `at`, which moves past them, by increasing index, each of
// an earlier file that is no copy itself; none when there are none.
bool take_copies(QByteArrayView bytes, qsizetype& at, size_t count, std::vector<int64_t>* copy_of)
{
    if (bytes.size() - at < 8)
        return false;
    const uint64_t copies = uint64_t(get_int64(bytes.data() + at));
    at += 8;
    if (copies > count || uint64_t(bytes.size() - at) < copies * 16)
        return false;
    copy_of->assign(copies > 0 ? count : 0, -1);
    int64_t last = -1;
    for (uint64_t n = 0; n < copies; ++n, at += 16) {
        const int64_t copy = get_int64(bytes.data() + at), first = get_int64(bytes.data() + at + 8);
        if (copy <= last || uint64_t(copy) >= count || first < 0 || first >= copy ||
            (*copy_of)[size_t(first)] >= 0)
            return false;
        (*copy_of)[size_t(copy)] = first;
        last = copy;
    }
    return true;
}

// What follows the records in `version`: in the third the live marks and
// the copies, then in both later ones the origins.
bool decode_tail(QByteArrayView bytes, int version, scan_results_s* results)
{
    if (version == 1)
        return bytes.isEmpty();
    const size_t count = results->records.size();
    qsizetype at = 0;
    if (version == 3 &&
        !(take_live(bytes, at, count, &results->live) && take_copies(bytes, at, count, &results->copy_of)))
        return false;
    return decode_origins(bytes.sliced(at), count, &results->origins);
}

// The oldest version that keeps all the results hold.
int version_for(const scan_results_s& results)
{
    if (!results.live.empty() || copies_in(results.copy_of) > 0)
        return 3;
    const auto& origins = results.origins;
    return std::any_of(origins.begin(), origins.end(), [](const auto& o) { return o.has_value(); }) ? 2 : 1;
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

QByteArray encode_scan_results(const scan_results_s& results)
{
    const std::vector<raw_file_s>& records = results.records;
    const int version = version_for(results);
    QByteArray bytes(qsizetype(scan_header_size + scan_record_size * records.size()), '\0');
    const QByteArray path =
        results.device_path.toLocal8Bit().left(qsizetype(version > 1 ? version_at - 1 : max_path_bytes));
    std::memcpy(bytes.data(), path.constData(), size_t(path.size()));
    if (version > 1) {
        std::memcpy(bytes.data() + version_at, version_mark, sizeof version_mark);
        bytes[qsizetype(version_at + sizeof version_mark)] = char(version);
        put_int64(bytes.data() + count_at, int64_t(records.size()));
    }
    char* at = bytes.data() + scan_header_size;
    for (const raw_file_s& record : records) {
        encode_record(record, at);
        at += scan_record_size;
    }
    if (version == 3)
        encode_marks(results, bytes);
    if (version > 1)
        encode_origins(results.origins, bytes);
    return bytes;
}

int decode_scan_results(QByteArrayView bytes, scan_results_s* out)
{
    if (size_t(bytes.size()) < scan_header_size)
        return -1;
    decoded_header header;
    if (!decode_header(bytes.first(qsizetype(scan_header_size)), uint64_t(bytes.size()), &header))
        return -1;
    scan_results_s results;
    results.device_path = header.device_path;
    const qsizetype records_end = qsizetype(scan_header_size + header.records * scan_record_size);
    if (!decode_records(bytes.first(records_end).sliced(qsizetype(scan_header_size)), &results.records) ||
        !decode_tail(bytes.sliced(records_end), header.version, &results))
        return -1;
    *out = std::move(results);
    return 0;
}

int write_scan_result_file(const QByteArray& name, const scan_results_s& results)
{
    if (results.records.empty())
        return -1;
    const QByteArray bytes = encode_scan_results(results);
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
    char header_bytes[scan_header_size];
    decoded_header header;
    if (!read_exactly(file, header_bytes, sizeof header_bytes) ||
        !decode_header(QByteArrayView(header_bytes, sizeof header_bytes), uint64_t(st.st_size), &header))
        return -1;
    scan_results_s results;
    results.device_path = header.device_path;
    // Checked a chunk at a time, so that a large file of another kind is
    // refused at its first bad record rather than read whole; and no more
    // records than its size holds, should it grow meanwhile.
    char chunk[2048 * scan_record_size];
    for (uint64_t left = header.records * scan_record_size; left > 0;) {
        const qint64 length = qint64(std::min<uint64_t>(left, sizeof chunk));
        if (!read_exactly(file, chunk, length) || !decode_records(QByteArrayView(chunk, length), &results.records))
            return -1;
        left -= uint64_t(length);
    }
    const qint64 length = qint64(uint64_t(st.st_size) - scan_header_size - header.records * scan_record_size);
    QByteArray tail(length, Qt::Uninitialized);
    if (!read_exactly(file, tail.data(), length) || !decode_tail(tail, header.version, &results))
        return -1;
    char more;
    if (file.read(&more, 1) != 0)
        return -1;
    *out = std::move(results);
    return 0;
}
