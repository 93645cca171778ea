/*
 * Implements a bounded view over a byte source: offsets are relative to start_, and reads stop at
 * limit_ and at the source's end. Reads are served from one window, either memory the source lends
 * in place or a private cache refilled by fill. copy_through, the typed readers, equals_through
 * and find build on that window. A failed read zeroes the output and fails the reader, while
 * probes such as equals_through and find keep ok_ as it was. read_prefix finds a span's readable
 * prefix by bisection. find_mark uses a shared mark_index when one is attached, and passes records
 * sector starts in chain links.
 */
#include "libcarve/reader.h"

#include "libcarve/chain_links.h"
#include "libcarve/libcarve.h"
#include "libcarve/mark_index.h"
#include "platform/bytes/big_endian.h"
#include "platform/bytes/little_endian.h"

#include <algorithm>

namespace libcarve {

namespace {

constexpr size_t cache_size = 64 * 1024;

// How far from `start` reads may reach: the limit, or the source's end before it.
uint64_t readable_length(const platform::byte_source& source, uint64_t start, uint64_t limit)
{
    const uint64_t size = source.size();
    if (size == platform::byte_source::unknown_size)
        return limit;
    return start <= size ? std::min(limit, size - start) : 0;
}

} // namespace

reader::reader(platform::byte_source& source, uint64_t start, uint64_t limit)
    : source_(source), start_(start), limit_(limit),
      within_source_(source.size() != platform::byte_source::unknown_size && start <= source.size() &&
                     limit <= source.size() - start),
      readable_(readable_length(source, start, limit))
{
}

std::optional<reader::second_view> reader::beside() const
{
    // Some sources offer no second reader; then there is no view beside. The view watches the same
    // job, so stopping reaches it too.
    std::unique_ptr<platform::byte_source> other = source_.another_reader();
    if (!other)
        return std::nullopt;
    reader view(*other, start_, limit_);
    view.watch(job_);
    return second_view{std::move(other), std::move(view)};
}

size_t read_prefix(platform::byte_source& source, uint64_t offset, uint8_t* out, size_t length)
{
    // When the whole span fails, bisect for the longest readable prefix. Example: length 8: probe
    // 4 fails (bad 4), probe 2 reads (good 2), probe 3 fails (bad 3), and the loop ends with 2.
    if (source.read(offset, out, length))
        return length;
    size_t good = 0, bad = length;
    while (bad - good > 1) {
        const size_t middle = good + (bad - good) / 2;
        (source.read(offset, out, middle) ? good : bad) = middle;
    }
    // The last probe may have failed, so the good prefix is read once more; 0 when not even one
    // byte reads.
    return good != 0 && source.read(offset, out, good) ? good : 0;
}

bool reader::fill(uint64_t at)
{
    // A stopped walk empties the window so that cached bytes serve no later read.
    if (stopped()) {
        cache_len_ = 0;
        return fail();
    }
    // Bytes the source holds in memory are used in place. Others are copied:
    // small first, growing while the walk reads on from where the last fill
    // ended, so header checks and hops through tables copy little and scans
    // of content copy in large runs.
    size_t in_place = 0;
    if (const uint8_t* p = source_.view(start_ + at, in_place)) {
        data_ = p;
        cache_at_ = at;
        // Cut at limit_ so in-place reads never pass the reader's bound.
        cache_len_ = size_t(std::min<uint64_t>(in_place, limit_ - at));
        return true;
    }
    const uint64_t aligned = at - at % 4096;
    // Copies start at the 4 KiB boundary below `at`. Example: after a 4096-byte fill at 0, a fill
    // for 5000 has aligned 4096, which equals the old end, so the size doubles to 8192; any jump
    // resets it to 4096. The cap is 64 KiB.
    fill_size_ = aligned == cache_at_ + cache_len_ ? std::min(fill_size_ * 2, cache_size) : 4096;
    // Nothing past readable_ is asked for; at or beyond it the wanted length is 0 and the fill
    // fails.
    const size_t wanted = aligned < readable_ ? size_t(std::min<uint64_t>(fill_size_, readable_ - aligned)) : 0;
    // Allocated once, at full size, on the first copy.
    if (!cache_)
        cache_ = std::make_unique_for_overwrite<uint8_t[]>(cache_size);
    data_ = cache_.get();
    cache_at_ = aligned;
    cache_len_ = read_prefix(source_, start_ + aligned, cache_.get(), wanted);
    // Succeeds only if `at` itself was read; a readable prefix ending before it still fails.
    return at < cache_at_ + cache_len_;
}

const uint8_t* reader::window_through(uint64_t at, size_t wanted, size_t& got)
{
    got = 0;
    if (at >= limit_)
        return nullptr;
    if (!(at >= cache_at_ && at < cache_at_ + cache_len_) && !fill(at))
        return nullptr;
    // Limited by the request, the window's end and limit_.
    got = size_t(std::min<uint64_t>({wanted, cache_at_ + cache_len_ - at, limit_ - at}));
    return data_ + (at - cache_at_);
}

bool reader::copy_through(uint64_t at, void* out, size_t length)
{
    auto* to = static_cast<uint8_t*>(out);
    // Written so it cannot overflow; a range outside the bound zeroes the output and fails without
    // reading.
    if (at > limit_ || length > limit_ - at) {
        std::fill(to, to + length, 0);
        return fail();
    }
    while (length > 0) {
        size_t got = 0;
        const uint8_t* p = window(at, length, got);
        if (!p) {
            // Bytes already copied stay; only the remainder is zeroed.
            std::fill(to, to + length, 0);
            return fail();
        }
        std::copy(p, p + got, to);
        to += got;
        at += got;
        length -= got;
    }
    return true;
}

bool reader::has(uint64_t at, uint64_t length)
{
    if (at > limit_ || length > limit_ - at)
        return false;
    // Otherwise probing the last byte decides; e.g. at 100 with length 4 reads byte 103.
    if (length == 0 || within_source_)
        return true;
    size_t got = 0;
    return window(at + length - 1, 1, got) != nullptr;
}

bool reader::equals_through(uint64_t at, std::string_view text)
{
    uint8_t buffer[64];
    if (text.size() > sizeof buffer)
        return false;
    // A mismatch or short read while comparing must not leave the walk marked failed, so ok_ is
    // restored.
    const bool saved = ok_;
    const bool read = bytes(at, buffer, text.size());
    ok_ = saved;
    return read && std::equal(text.begin(), text.end(), buffer,
                              [](char a, uint8_t b) { return uint8_t(a) == b; });
}

uint16_t reader::le16(uint64_t at)
{
    uint8_t b[2];
    bytes(at, b, 2);
    return platform::le16(b);
}

uint32_t reader::le32(uint64_t at)
{
    uint8_t b[4];
    bytes(at, b, 4);
    return platform::le32(b);
}

uint64_t reader::le64(uint64_t at)
{
    // Low word at `at`, high word at `at + 4`.
    return uint64_t(le32(at)) | uint64_t(le32(at + 4)) << 32;
}

uint16_t reader::be16(uint64_t at)
{
    uint8_t b[2];
    bytes(at, b, 2);
    return platform::be16(b);
}

uint32_t reader::be32(uint64_t at)
{
    uint8_t b[4];
    bytes(at, b, 4);
    return platform::be32(b);
}

uint64_t reader::be64(uint64_t at)
{
    // High word first.
    return uint64_t(be32(at)) << 32 | be32(at + 4);
}

uint64_t reader::find(uint64_t from, std::string_view needle, uint64_t to)
{
    to = std::min(to, limit_);
    if (needle.empty() || from >= to || needle.size() > to - from)
        return npos;
    const size_t n = needle.size();
    uint8_t carry[64];
    // Needles longer than 64 bytes are never found.
    if (n > sizeof carry)
        return npos;
    // Scan window by window; the last n-1 bytes of one window are kept so a
    // match across the edge is still seen.
    uint64_t at = from;
    while (at + n <= to) {
        size_t got = 0;
        // Example: with to 10000 and from 0, the request is 10000 bytes; the window may return
        // fewer.
        const uint8_t* p = window(at, size_t(std::min<uint64_t>(to - at, cache_size)), got);
        if (!p)
            return npos;
        if (got >= n) {
            const auto* end = p + got;
            const auto* hit = std::search(p, end, needle.begin(), needle.end(),
                                          [](uint8_t a, char b) { return a == uint8_t(b); });
            if (hit != end)
                return at + uint64_t(hit - p);
            // Keeps the last n-1 bytes: e.g. got 65536 and n 4 move on by 65533, so a match across
            // the window edge starts inside the next window.
            at += got - (n - 1);
        } else {
            // Too few bytes left in this window: compare directly.
            const bool saved = ok_;
            if (bytes(at, carry, n) &&
                std::equal(needle.begin(), needle.end(), carry,
                           [](char a, uint8_t b) { return uint8_t(a) == b; })) {
                ok_ = saved;
                return at;
            }
            ok_ = saved;
            // One byte at a time until a window holds the needle or `to` is reached.
            ++at;
        }
    }
    return npos;
}

bool reader::passes(uint64_t at)
{
    // Candidates lie at sector starts only.
    constexpr uint64_t sector = 512;
    // With no chain links attached, every candidate passes.
    if (!links_)
        return true;
    // Each sector start the walk reaches past its own start is added to the chain; the candidate
    // passes while the links do not hold its own start.
    if (at != 0 && (start_ + at) % sector == 0)
        links_->add(*chain_, start_ + at);
    return !links_->holds(*chain_, start_);
}

uint64_t reader::find_mark(uint64_t from, std::string_view needle)
{
    // Without a shared index, a plain search from `from`.
    if (!marks_)
        return find(from, needle);
    for (uint64_t at = from; at < readable_ && needle.size() <= readable_ - at;) {
        if (stopped())
            return npos;
        const uint64_t hit = marks_->next(source_, needle, start_ + at);
        if (hit != mark_index::npos)
            return hit - start_ + needle.size() <= readable_ ? hit - start_ : npos;
        // No mark left in this stretch: jump to the next one. Example: start_ 1000 and at 0 with a
        // 1 MiB stretch give at 1047576, absolute offset 1048576.
        at = (start_ + at) / mark_index::stretch * mark_index::stretch + mark_index::stretch - start_;
    }
    return npos;
}

} // namespace libcarve
