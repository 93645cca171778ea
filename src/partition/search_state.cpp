/*
 * Serializes a search_state into flat little-endian records and reads them back. record_writer
 * appends fixed-width numbers and length-prefixed UTF-8 texts; record_reader reads them in the
 * same order and latches its first failure. The header fields come first, then an optional
 * open-ended partition, then the found partitions. The number of found partitions is not among the
 * records: it travels as the job state's count.
 */
#include "partition/search_state.h"

#include "platform/bytes/little_endian.h"

namespace {

class record_writer {
public:
    // Writes the low `bytes` bytes of the little-endian form, so a value wider than that keeps
    // only its low part: number(0x1'0000'0002, 4) writes 02 00 00 00.
    void number(uint64_t value, size_t bytes)
    {
        uint8_t le[8];
        platform::put_le64(le, value);
        out_.append(reinterpret_cast<const char*>(le), bytes);
    }
    void text(const QString& value)
    {
        const QByteArray utf8 = value.toUtf8();
        // Each text is a 4-byte byte count followed by that many UTF-8 bytes, with no terminator.
        number(uint64_t(utf8.size()), 4);
        out_.append(utf8.constData(), size_t(utf8.size()));
    }
    void partition(const partition_item_s& p)
    {
        text(p.file_system);
        number(uint32_t(p.type), 4);
        number(p.start_sector, 8);
        number(p.end_sector, 8);
        text(p.type_guid);
        text(p.partition_guid);
        text(p.name);
        number(p.attributes, 8);
        number(p.sector_size, 4);
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Reads what record_writer wrote; once anything is missing, every later
// read fails too.
class record_reader {
public:
    explicit record_reader(const std::string& in) : in_(in) {}

    bool number(uint64_t& value, size_t bytes)
    {
        // at_ never passes in_.size(), so the subtraction cannot wrap; a short read sets ok_ to
        // false for good.
        if (!ok_ || in_.size() - at_ < bytes)
            return ok_ = false;
        // Zeroed first, so a read of fewer than 8 bytes decodes with zero high bytes.
        uint8_t le[8] = {};
        in_.copy(reinterpret_cast<char*>(le), bytes, at_);
        at_ += bytes;
        value = platform::le64(le);
        return true;
    }
    template <class T>
    bool number_as(T& value, size_t bytes)
    {
        uint64_t wide = 0;
        if (!number(wide, bytes))
            return false;
        // Narrows to T, the inverse of the writer's truncation to `bytes` bytes.
        value = T(wide);
        return true;
    }
    bool text(QString& value)
    {
        uint64_t length = 0;
        // The length is checked against the bytes left before any QString is built, so a huge
        // length fails instead of reading past the end.
        if (!number(length, 4) || in_.size() - at_ < length)
            return ok_ = false;
        value = QString::fromUtf8(in_.data() + at_, qsizetype(length));
        at_ += length;
        return true;
    }
    bool partition(partition_item_s& p)
    {
        return text(p.file_system) && number_as(p.type, 4) && number(p.start_sector, 8) &&
               number(p.end_sector, 8) && text(p.type_guid) && text(p.partition_guid) && text(p.name) &&
               number(p.attributes, 8) && number_as(p.sector_size, 4);
    }
    // Trailing bytes after the last record fail the read as surely as missing ones.
    bool at_end() const { return ok_ && at_ == in_.size(); }

private:
    const std::string& in_;
    size_t at_ = 0;
    bool ok_ = true;
};

} // namespace

std::string search_state_records(const search_state& state)
{
    record_writer out;
    out.number(state.disk_bytes, 8);
    out.number(state.sector_size, 4);
    out.number(state.next, 8);
    out.number(state.counted_to, 8);
    out.number(state.unread, 8);
    out.number(state.gpt_listed, 8);
    out.number(state.finished, 1);
    // One byte says whether an open-ended record follows, read back as has_open_ended.
    out.number(state.open_ended.has_value(), 1);
    if (state.open_ended)
        out.partition(*state.open_ended);
    for (const partition_item_s& p : state.found)
        out.partition(p);
    return out.take();
}

std::optional<search_state> read_search_state(const platform::job_state& kept)
{
    record_reader in(kept.records);
    search_state state;
    uint64_t has_open_ended = 0;
    if (!(in.number(state.disk_bytes, 8) && in.number_as(state.sector_size, 4) && in.number(state.next, 8) &&
          in.number(state.counted_to, 8) && in.number(state.unread, 8) && in.number(state.gpt_listed, 8) &&
          in.number_as(state.finished, 1) && in.number(has_open_ended, 1)))
        return std::nullopt;
    if (has_open_ended && !in.partition(state.open_ended.emplace()))
        return std::nullopt;
    // The count bounds the loop, not the bytes: a count too large fails at
    // the first record missing.
    for (uint64_t i = 0; i < kept.count; ++i)
        if (!in.partition(state.found.emplace_back()))
            return std::nullopt;
    if (!in.at_end())
        return std::nullopt;
    return state;
}
