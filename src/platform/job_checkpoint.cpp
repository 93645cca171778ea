/*
 * Writes and reads a job's checkpoint file, made of a 36-byte header (magic, padded kind, layout
 * version, record count) followed by the records. save() builds the whole file in memory and hands
 * it to replace_file. load() reads it whole, checks the magic and kind, and refuses versions newer
 * than its own. due() paces saves to one per three seconds.
 */
#include "platform/job_checkpoint.h"

#include "platform/bytes/little_endian.h"
#include "platform/replace_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {

namespace {

constexpr char magic[8] = {'Z', 'O', 'R', 'V', 'S', 'T', 'A', 'T'};
constexpr size_t kind_bytes = 16;
constexpr size_t header_bytes = sizeof magic + kind_bytes + 4 + 8;
constexpr auto save_period = std::chrono::seconds(3);

std::string padded_kind(const std::string& kind)
{
    // Kinds longer than 16 bytes are cut, so two kinds that share their first 16 bytes read as
    // one.
    std::string padded = kind.substr(0, kind_bytes);
    padded.resize(kind_bytes, '\0');
    return padded;
}

} // namespace

job_checkpoint::job_checkpoint(std::string path, std::string kind, uint32_t version)
    : path_(std::move(path)), kind_(padded_kind(kind)), version_(version)
{
}

std::optional<job_state> job_checkpoint::load(std::string& error) const
{
    error.clear();
    std::error_code absent;
    // No file and no error means a first run, giving no state and an empty error. If the existence
    // check itself fails, the open below reports it.
    if (!std::filesystem::exists(path_, absent) && !absent)
        return std::nullopt;
    std::ifstream file(path_, std::ios::binary);
    if (!file) {
        error = "cannot read the state file " + path_;
        return std::nullopt;
    }
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
    if (file.bad() || bytes.size() < header_bytes || bytes.compare(0, sizeof magic, magic, sizeof magic) != 0 ||
        bytes.compare(sizeof magic, kind_bytes, kind_) != 0) {
        error = path_ + " is not a state file of this job";
        return std::nullopt;
    }
    job_state state{le32(at + sizeof magic + kind_bytes), le64(at + sizeof magic + kind_bytes + 4),
                    bytes.substr(header_bytes)};
    if (state.version > version_) {
        error = path_ + " was kept by a later version of this program";
        return std::nullopt;
    }
    return state;
}

bool job_checkpoint::due() const
{
    return clock::now() - saved_at_ >= save_period;
}

std::string job_checkpoint::save(uint64_t count, const std::string& records)
{
    std::string bytes(magic, sizeof magic);
    bytes += kind_;
    uint8_t numbers[12];
    put_le32(numbers, version_);
    put_le64(numbers + 4, count);
    bytes.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    bytes += records;
    // Set before the write, so a failed save also waits a full period before due() is true again.
    saved_at_ = clock::now();
    return replace_file(path_, bytes, "the state file");
}

} // namespace platform
