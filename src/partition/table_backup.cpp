/*
 * Serializes a table_backup into a self-checking file and reads it back, and shows a loaded backup
 * as a readable disk. save_table_backup encodes the backup, then picks a name not yet taken in the
 * per-user folder from the disk name and the UTC time, and writes it so that no existing file is
 * replaced. load_table_backup checks the file's existence, kind and size. It takes a file of
 * exactly 512 bytes as a bare sector 0, and hands any other to decode, which checks magic, CRC and
 * version before walking the runs with field_reader. backup_disk then lays the runs over zeros for
 * reading.
 */
#include "partition/table_backup.h"

#include "platform/bytes/crc32.h"
#include "platform/bytes/little_endian.h"
#include "platform/device.h"
#include "platform/locations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

#include <unistd.h>

namespace {

// The file: this magic, version, sector size, disk size, the disk's name,
// the runs (first sector, sector count, bytes), and a CRC-32 of all before it.
constexpr char magic[16] = {'Z', 'O', 'R', 'V', 'A', 'N', 'E', ' ', 'S', 'E', 'C', 'T', 'O', 'R', 'S', '\n'};
constexpr uint32_t version = 1;
constexpr qint64 sector_0_copy_bytes = 512;
// Far beyond a GPT's two copies and a chain of extended boot records.
constexpr qint64 max_file_bytes = 64 << 20;

void put32(QByteArray& out, uint32_t v)
{
    uint8_t b[4];
    platform::put_le32(b, v);
    out.append(reinterpret_cast<const char*>(b), 4);
}

void put64(QByteArray& out, uint64_t v)
{
    uint8_t b[8];
    platform::put_le64(b, v);
    out.append(reinterpret_cast<const char*>(b), 8);
}

QByteArray encode(const table_backup& backup)
{
    QByteArray out(magic, sizeof magic);
    put32(out, version);
    put32(out, backup.sector_size);
    put64(out, backup.disk_bytes);
    const QByteArray name = backup.disk.toUtf8();
    put32(out, uint32_t(name.size()));
    out.append(name);
    put32(out, uint32_t(backup.runs.size()));
    for (const platform::sector_run& run : backup.runs) {
        put64(out, run.first_sector);
        // The count is the run's byte length over the sector size: 1024 bytes of 512-byte sectors
        // are stored as 2.
        put32(out, uint32_t(run.bytes.size() / backup.sector_size));
        out.append(reinterpret_cast<const char*>(run.bytes.data()), qsizetype(run.bytes.size()));
    }
    // The CRC covers everything appended so far, from the magic to the last run's bytes; decode
    // recomputes it over all but these final 4 bytes.
    put32(out, platform::crc32(reinterpret_cast<const uint8_t*>(out.constData()), size_t(out.size())));
    return out;
}

// Reads the fields in order; any read past the end fails this and every later one.
class field_reader {
public:
    explicit field_reader(const QByteArray& bytes) : bytes_(bytes) {}
    const uint8_t* take(size_t count)
    {
        // Comparing count with what is left, rather than adding count to at_, cannot overflow, and
        // at_ never passes the size. Once a take fails, ok_ stays false and u32 and u64 return 0.
        if (!ok_ || count > size_t(bytes_.size()) - at_) {
            ok_ = false;
            return nullptr;
        }
        const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes_.constData()) + at_;
        at_ += count;
        return p;
    }
    uint32_t u32()
    {
        const uint8_t* p = take(4);
        return p ? platform::le32(p) : 0;
    }
    uint64_t u64()
    {
        const uint8_t* p = take(8);
        return p ? platform::le64(p) : 0;
    }
    bool ok() const { return ok_; }
    size_t at() const { return at_; }

private:
    const QByteArray& bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

std::optional<table_backup> decode(const QByteArray& bytes, QString& why)
{
    why = QStringLiteral("it is no backup of partition table sectors");
    // At least the magic and the trailing 4-byte CRC, so 20 bytes, must be present before anything
    // is read.
    if (bytes.size() < qsizetype(sizeof magic) + 4 || std::memcmp(bytes.constData(), magic, sizeof magic) != 0)
        return std::nullopt;
    // The fields must end exactly here; the check after the loop enforces it.
    const size_t body = size_t(bytes.size()) - 4;
    const uint32_t stored_crc = platform::le32(reinterpret_cast<const uint8_t*>(bytes.constData()) + body);
    if (platform::crc32(reinterpret_cast<const uint8_t*>(bytes.constData()), body) != stored_crc) {
        why = QStringLiteral("it is damaged: its checksum does not match");
        return std::nullopt;
    }
    field_reader in(bytes);
    in.take(sizeof magic);
    if (in.u32() != version) {
        why = QStringLiteral("it was saved by a later version");
        return std::nullopt;
    }
    table_backup backup;
    backup.sector_size = in.u32();
    backup.disk_bytes = in.u64();
    const uint32_t name_bytes = in.u32();
    // A name length past the end fails the reader, so this and every later field is rejected by
    // the final check.
    if (const uint8_t* name = in.take(name_bytes))
        backup.disk = QString::fromUtf8(reinterpret_cast<const char*>(name), qsizetype(name_bytes));
    const uint32_t count = in.u32();
    // The sector size must be a power of two from 512 to 65536. If it is not, the loop is skipped
    // and decode returns none.
    const bool sector_ok = backup.sector_size >= 512 && backup.sector_size <= 65536 &&
                           (backup.sector_size & (backup.sector_size - 1)) == 0;
    for (uint32_t i = 0; sector_ok && in.ok() && i < count; ++i) {
        platform::sector_run run;
        run.first_sector = in.u64();
        // A 32-bit count times a sector size of at most 2^16 stays under 2^48, so this product
        // cannot overflow.
        const uint64_t length = uint64_t(in.u32()) * backup.sector_size;
        // This bounds first_sector so that first_sector times sector_size plus length fits in 64
        // bits, the sum backup_disk::read and size compute.
        const bool addressable = sector_ok && run.first_sector <= (UINT64_MAX - length) / backup.sector_size;
        // Checking length against body before take keeps a forged count from sizing a huge copy.
        if (const uint8_t* p = addressable && length <= body ? in.take(size_t(length)) : nullptr)
            run.bytes.assign(p, p + length);
        else
            in.take(body); // fails the reader
        backup.runs.push_back(std::move(run));
    }
    // Requiring at to equal body rejects stray bytes between the last run and the CRC.
    if (!sector_ok || !in.ok() || in.at() != body)
        return std::nullopt;
    return backup;
}

bool write_new_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // NewOnly fails when the path already exists, so a file created after the exists check is
    // still never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // fsync after flush pushes the bytes to storage. A partial file is removed so that no
    // truncated backup remains.
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written)
        file.remove();
    return written;
}

} // namespace

QString table_backup_folder()
{
    return QString::fromStdString(platform::mbr_backup_folder());
}

QString backup_disk_name(const QString& disk_path)
{
    const QString backing = QString::fromStdString(platform::device::backing_path(disk_path.toStdString()));
    // The last '/' component of the backing path when there is one; otherwise the last '\\'
    // component of the disk path.
    QString name = backing.isEmpty() ? disk_path.section(QLatin1Char('\\'), -1) : backing.section(QLatin1Char('/'), -1);
    // Every character outside letters, digits, '_', '.' and '-' becomes '_': "my disk.img" becomes
    // "my_disk.img".
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("disk") : name;
}

QString save_table_backup(const table_backup& backup)
{
    const QString folder = table_backup_folder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    // The UTC timestamp carries milliseconds, so names from separate moments differ.
    const QString stem = folder + QLatin1Char('/') + backup.disk + QLatin1Char('-') +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    const QByteArray bytes = encode(backup);
    // Two repairs within the same millisecond still keep both copies.
    for (int n = 0; n < 100; ++n) {
        // The first try has no suffix, the next ones add -1 up to -99.
        const QString path = stem + (n ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".sectors");
        if (QFile::exists(path))
            continue;
        // A failed write returns empty instead of trying the next suffix; when all 100 names
        // exist, the line below returns empty too.
        return write_new_file(path, bytes) ? path : QString();
    }
    return {};
}

std::optional<table_backup> load_table_backup(const QString& path, QString& why)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        why = QStringLiteral("it does not exist");
        return std::nullopt;
    }
    if (!info.isFile()) {
        why = QStringLiteral("it is not a regular file");
        return std::nullopt;
    }
    // Capping the size before readAll bounds the memory a wrong path can take.
    if (info.size() > max_file_bytes) {
        why = QStringLiteral("it holds %1 bytes, far more than a backup").arg(info.size());
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("it cannot be read: %1").arg(file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // A short read is treated as unreadable.
    if (bytes.size() != info.size()) {
        why = QStringLiteral("it cannot be read: %1").arg(file.errorString());
        return std::nullopt;
    }
    // A 512-byte file gets no checksum check. It becomes one run at sector 0 with disk_bytes 0, so
    // names_disk() is false for it.
    if (bytes.size() == sector_0_copy_bytes) {
        table_backup sector_0;
        sector_0.runs.push_back({0, std::vector<uint8_t>(bytes.begin(), bytes.end())});
        return sector_0;
    }
    return decode(bytes, why);
}

bool backup_disk::read(uint64_t offset, void* buffer, size_t length)
{
    // The range test is written so that offset plus length is never computed and cannot wrap.
    if (offset > size() || length > size() - offset)
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    // Zeroing first leaves every byte no run covers reading as 0.
    std::memset(out, 0, length);
    for (const platform::sector_run& run : backup_.runs) {
        const uint64_t first = run.first_sector * backup_.sector_size;
        const uint64_t begin = std::max(first, offset);
        // The copy is the overlap of the run and the request. With 512-byte sectors, a 1024-byte
        // run at sector 2 spans bytes 1024 to 2048; reading 1024 bytes at 1536 copies run bytes
        // 512 to 1024 into buffer bytes 0 to 512, and zeros stay after.
        const uint64_t end = std::min(first + run.bytes.size(), offset + length);
        if (begin < end)
            std::memcpy(out + (begin - offset), run.bytes.data() + (begin - first), size_t(end - begin));
    }
    return true;
}

uint64_t backup_disk::size() const
{
    uint64_t end = 0;
    for (const platform::sector_run& run : backup_.runs)
        end = std::max(end, run.first_sector * backup_.sector_size + run.bytes.size());
    // A backup with disk_bytes 0, like a bare sector-0 copy, reports the end of its furthest run:
    // 512.
    return std::max(backup_.disk_bytes, end);
}
