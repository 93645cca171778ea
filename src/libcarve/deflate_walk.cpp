#include "libcarve/deflate_walk.h"

#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace libcarve {

namespace {

// The bit buffer and the bytes in hand behind it: small enough to live in
// registers through the decoding loop.
struct bit_window {
    uint64_t buffer = 0;
    int count = 0; // negative once bits past the input's end were taken
    const uint8_t* next = nullptr;
    const uint8_t* end = nullptr;

    bool eight_bytes_in_hand() const { return end - next >= 8; }
    // Eight bytes at once; only the whole bytes that fit are counted. The
    // bits above `count` are always the input's next bits, so loading them
    // again in the same place changes nothing.
    void refill_fast()
    {
        buffer |= platform::le64(next) << count;
        next += (63 - count) >> 3;
        count |= 56;
    }
    // At most 56 bits may be taken between refills.
    uint32_t peek(int n) const { return uint32_t(buffer & ((1ULL << n) - 1)); }
    void consume(int n)
    {
        buffer >>= n;
        count -= n;
    }
    uint32_t take(int n)
    {
        const uint32_t value = peek(n);
        consume(n);
        return value;
    }
    bool overrun() const { return count < 0; }
};

class bit_reader {
public:
    // From bit `bit` of the reader's bytes; the input ends early once
    // `abandoned` is set.
    bit_reader(reader& r, uint64_t bit, const std::atomic<bool>* abandoned)
        : r_(r), at_(bit / 8), abandoned_(abandoned)
    {
        if (bit % 8) {
            refill();
            w_.consume(int(bit % 8));
        }
    }

    // Tops the buffer up to at least 56 bits while the input lasts; past its
    // end the missing bits read as zeros and `overrun()` tells they were used.
    void refill()
    {
        if (w_.overrun())
            return;
        if (w_.eight_bytes_in_hand()) {
            w_.refill_fast();
            return;
        }
        while (w_.count <= 56) {
            if (w_.next == w_.end) {
                size_t got = 0;
                w_.next = abandoned_ && abandoned_->load(std::memory_order_relaxed)
                              ? nullptr
                              : r_.window(at_, 1 << 16, got);
                if (!w_.next) {
                    w_.next = w_.end = nullptr;
                    return;
                }
                w_.end = w_.next + got;
                at_ += got;
            }
            w_.buffer |= uint64_t(*w_.next++) << w_.count;
            w_.count += 8;
        }
    }

    bit_window& bits() { return w_; }
    uint32_t take(int n) { return w_.take(n); }
    bool overrun() const { return w_.overrun(); }

    void align() { w_.consume(w_.count % 8); }
    // Offset of the next unread bit, while not overrun.
    uint64_t bit_offset() const { return (at_ - uint64_t(w_.end - w_.next)) * 8 - uint64_t(w_.count); }
    // Offset of the next unread byte, once aligned.
    uint64_t byte_offset() const { return bit_offset() / 8; }
    void skip_bytes(uint64_t n)
    {
        at_ = byte_offset() + n;
        w_ = {};
    }

private:
    reader& r_;
    uint64_t at_; // offset just past the bytes in hand
    const std::atomic<bool>* abandoned_;
    bit_window w_;
};

constexpr uint16_t length_base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t distance_base[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                        33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Canonical Huffman codes: codes of up to `table_bits` through a table of
// entries the caller makes from (symbol, length), longer ones by their
// length counts. Bits that begin no code of the table hold `none`.
template <int table_bits, typename entry>
struct huffman {
    std::array<entry, 1 << table_bits> table{};
    std::array<uint16_t, 16> count{};
    std::array<uint16_t, 320> sorted{}; // symbols by code

    // False for an over-subscribed code; incomplete codes are allowed, as
    // deflate permits them for a single code.
    template <typename make_entry>
    bool build(const uint8_t* lengths, int n, make_entry entry_of, entry none = 0)
    {
        count.fill(0);
        for (int i = 0; i < n; ++i)
            ++count[lengths[i]];
        count[0] = 0;
        int left = 1;
        for (int len = 1; len < 16; ++len) {
            left = (left << 1) - count[len];
            if (left < 0)
                return false;
        }
        std::array<uint16_t, 16> offsets{};
        std::array<uint32_t, 16> next{};
        for (int len = 1, code = 0; len < 16; ++len) {
            code = (code + count[len - 1]) << 1;
            next[len] = uint32_t(code);
            if (len < 15)
                offsets[len + 1] = uint16_t(offsets[len] + count[len]);
        }
        table.fill(none);
        for (int symbol = 0; symbol < n; ++symbol) {
            const int len = lengths[symbol];
            if (len == 0)
                continue;
            sorted[offsets[len]++] = uint16_t(symbol);
            const uint32_t code = next[len]++;
            if (len > table_bits)
                continue;
            uint32_t reversed = 0;
            for (int i = 0; i < len; ++i)
                reversed |= ((code >> i) & 1) << (len - 1 - i);
            const entry e = entry_of(symbol, len);
            for (uint32_t i = reversed; i < table.size(); i += 1u << len)
                table[i] = e;
        }
        return true;
    }

    // The next symbol by the length counts alone, or -1 for bits that are
    // no code. Takes up to 15 bits.
    int decode_long(bit_window& in) const
    {
        const uint32_t bits = in.peek(15);
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            code |= int((bits >> (len - 1)) & 1);
            const int c = count[len];
            if (code - c < first) {
                in.consume(len);
                return sorted[index + (code - first)];
            }
            index += c;
            first = (first + c) << 1;
            code <<= 1;
        }
        return -1;
    }
};

// Code length codes are at most 7 bits: all in the table, as length << 9 | symbol.
using length_code = huffman<7, uint16_t>;

int decode_length_code(const length_code& code, bit_window& in)
{
    const uint16_t e = code.table[in.peek(7)];
    if (!e)
        return -1;
    in.consume(e >> 9);
    return e & 0x1FF;
}

// A literal/length or distance code's table entry tells what the walk does
// with it, without a branch for the common cases:
//   bits 0-5    bits to take: the code and its extra bits
//   bits 6-9    code bits
//   bit 10      a literal     bit 11     a length: a distance comes next
//   bit 12      a distance    bit 13     neither: end of block, no symbol,
//                                        or a code longer than the table (no bits)
//   bits 16-30  the length or distance base, or the symbol of bit 13
namespace step {
constexpr uint32_t literal = 1u << 10, length = 1u << 11, distance = 1u << 12, other = 1u << 13;
constexpr int table_bits = 12;
constexpr uint32_t bits(int code_bits, int extra) { return uint32_t(code_bits + extra) | uint32_t(code_bits) << 6; }
}

uint32_t literal_entry(int symbol, int len)
{
    if (symbol < 256)
        return step::literal | step::bits(len, 0);
    if (symbol == 256 || symbol >= 257 + 29)
        return step::other | uint32_t(symbol) << 16 | step::bits(len, 0);
    const int l = symbol - 257;
    return step::length | uint32_t(length_base[l]) << 16 | step::bits(len, length_extra[l]);
}

uint32_t distance_entry(int symbol, int len)
{
    if (symbol >= 30)
        return step::other | uint32_t(symbol) << 16 | step::bits(len, 0);
    return step::distance | uint32_t(distance_base[symbol]) << 16 | step::bits(len, distance_extra[symbol]);
}

using step_code = huffman<step::table_bits, uint32_t>;

// A block's literal/length and distance codes.
struct block_codes {
    step_code codes[2]; // literal/length, distance

    bool build(const uint8_t* literal_lengths, int nlen, const uint8_t* distance_lengths, int ndist)
    {
        return codes[0].build(literal_lengths, nlen, literal_entry, step::other) &&
               codes[1].build(distance_lengths, ndist, distance_entry, step::other);
    }
};

// The farthest back a distance reaches.
constexpr uint64_t window_size = 32768;

class inflater {
public:
    // From bit `bit` of the reader's bytes, `output` bytes into the stream.
    inflater(reader& r, uint64_t bit, uint64_t output, const std::atomic<bool>* abandoned = nullptr)
        : in_(r, bit, abandoned), output_(output)
    {
    }

    uint64_t bit_offset() const { return in_.bit_offset(); }
    uint64_t output() const { return output_; }

    enum class block { more, last, broken };
    // Walks the next block, header and content.
    block next()
    {
        in_.refill();
        const uint32_t last = in_.take(1), type = in_.take(2);
        if (in_.overrun())
            return block::broken;
        bool ok = false;
        if (type == 0)
            ok = stored();
        else if (type == 1)
            ok = fixed();
        else if (type == 2)
            ok = dynamic();
        if (!ok)
            return block::broken;
        return last ? block::last : block::more;
    }

    // Once the last block was walked.
    deflate_end end()
    {
        in_.align();
        return {true, in_.byte_offset(), output_};
    }

    // The blocks from here to the stream's end.
    deflate_end rest()
    {
        for (;;) {
            const block b = next();
            if (b == block::broken)
                return {};
            if (b == block::last)
                return end();
        }
    }

private:
    bool stored()
    {
        in_.align();
        in_.refill();
        const uint32_t length = in_.take(16), inverse = in_.take(16);
        if (in_.overrun() || (length ^ 0xFFFF) != inverse)
            return false;
        in_.skip_bytes(length);
        output_ += length;
        return true;
    }

    struct fixed_codes : block_codes {
        fixed_codes()
        {
            uint8_t lengths[288 + 30];
            std::fill(lengths, lengths + 144, 8);
            std::fill(lengths + 144, lengths + 256, 9);
            std::fill(lengths + 256, lengths + 280, 7);
            std::fill(lengths + 280, lengths + 288, 8);
            std::fill(lengths + 288, lengths + 318, 5);
            build(lengths, 288, lengths + 288, 30);
        }
    };

    bool fixed()
    {
        static const fixed_codes tables;
        return codes(tables);
    }

    bool dynamic()
    {
        in_.refill();
        const uint32_t nlen = in_.take(5) + 257, ndist = in_.take(5) + 1, ncode = in_.take(4) + 4;
        if (nlen > 286 || ndist > 30)
            return false;
        static constexpr uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        uint8_t lengths[320] = {};
        for (uint32_t i = 0; i < ncode; ++i) {
            in_.refill();
            lengths[order[i]] = uint8_t(in_.take(3));
        }
        length_code code_lengths;
        if (in_.overrun() || !code_lengths.build(lengths, 19, [](int symbol, int len) {
                return uint16_t(len << 9 | symbol);
            }))
            return false;
        uint32_t i = 0;
        while (i < nlen + ndist) {
            in_.refill();
            const int sym = decode_length_code(code_lengths, in_.bits());
            if (sym < 0 || in_.overrun())
                return false;
            if (sym < 16) {
                lengths[i++] = uint8_t(sym);
                continue;
            }
            uint8_t repeat_value = 0;
            uint32_t repeat;
            if (sym == 16) {
                if (i == 0)
                    return false;
                repeat_value = lengths[i - 1];
                repeat = 3 + in_.take(2);
            } else if (sym == 17) {
                repeat = 3 + in_.take(3);
            } else {
                repeat = 11 + in_.take(7);
            }
            if (in_.overrun() || i + repeat > nlen + ndist)
                return false;
            while (repeat--)
                lengths[i++] = repeat_value;
        }
        if (lengths[256] == 0)
            return false;
        block_codes tables;
        if (!tables.build(lengths, int(nlen), lengths + nlen, int(ndist)))
            return false;
        return codes(tables);
    }

    // One step decodes one code and its extra bits: a literal/length code,
    // or a distance code after a length. Every kind of code takes the same
    // path, without a branch on which kind came, since that cannot be
    // foretold; only a block's end, a code longer than the table or a
    // broken stream leave it. The bits are worked on in a local copy, handed
    // back for the slow refill near the end of a window.
    bool codes(const block_codes& tables)
    {
        bit_window w = in_.bits();
        uint64_t output = output_;
        auto done = [&](bool ok) {
            in_.bits() = w;
            output_ = output;
            return ok;
        };
        const step_code* const literals = &tables.codes[0];
        const step_code* const distances = &tables.codes[1];
        const step_code* code = literals; // the code the next bits begin with
        uint64_t length = 0;              // of the match whose distance comes next
        for (;;) {
            // 56 bits for two steps of a code and its extra bits, at most
            // 28 bits each; false once bits past the input's end were used.
            if (w.eight_bytes_in_hand()) {
                w.refill_fast();
            } else {
                in_.bits() = w;
                in_.refill();
                w = in_.bits();
                if (w.overrun())
                    return done(false);
            }
            for (int steps = 0; steps < 2; ++steps) {
                uint32_t e = code->table[w.peek(step::table_bits)];
                if (e & step::other) {
                    // Rare: decoded here one symbol at a time.
                    const int symbol = e & 0x3F ? int(e >> 16) : code->decode_long(w);
                    w.consume(e & 0x3F);
                    if (symbol < 0)
                        return done(false);
                    if (code == literals && symbol == 256)
                        return done(!w.overrun());
                    e = code == literals ? literal_entry(symbol, 0) : distance_entry(symbol, 0);
                    if (e & step::other)
                        return done(false);
                }
                const uint64_t bits = w.buffer;
                const int taken = int(e & 0x3F), code_bits = int((e >> 6) & 0xF);
                w.consume(taken);
                const uint64_t value = (e >> 16) + ((bits >> code_bits) & ((1ULL << (taken - code_bits)) - 1));
                const bool is_length = e & step::length, is_distance = e & step::distance;
                // A distance reaching before the first byte proves this is not deflate.
                if ((value > output) & is_distance)
                    return done(false);
                output += (e / step::literal & 1) + (length & (0 - uint64_t(is_distance)));
                length = is_length ? value : length;
                code = is_length ? distances : literals;
            }
        }
    }

    bit_reader in_;
    uint64_t output_ = 0;
};

// The first bits of a dynamic block that is not the last: the two codes'
// symbol counts in range.
bool may_begin_dynamic_block(uint32_t bits)
{
    return (bits & 7) == 4 && ((bits >> 3) & 31) <= 29 && ((bits >> 8) & 31) <= 29;
}

// The far part of a long stream walked on a thread of its own, from a
// block boundary it guesses: the first dynamic block from byte `from` on
// after which two blocks decode. The guess holds when the walk from the
// stream's start reaches a block at that very bit; the walk ahead, having
// no output before it, takes every distance as reaching within a full
// window, as they do there once the stream has made one.
class walk_ahead {
public:
    walk_ahead(reader::second_view view, uint64_t from)
        : source_(std::move(view.source)), reader_(std::move(view.view)), from_(from),
          thread_([this] { run(); })
    {
    }
    ~walk_ahead()
    {
        abandoned_.store(true, std::memory_order_relaxed);
        if (thread_.joinable())
            thread_.join();
    }
    walk_ahead(const walk_ahead&) = delete;
    walk_ahead& operator=(const walk_ahead&) = delete;

    uint64_t from() const { return from_; }
    // The bit it walks from, UINT64_MAX when it found none; waits for its
    // search to end, so that the guess depends on the bytes alone.
    uint64_t block()
    {
        if (guessed_.valid())
            block_ = guessed_.get();
        return block_;
    }

    // The stream's end, for the walk from its start now at `block()` with
    // `output` bytes made, at least a window.
    deflate_end finish(uint64_t output)
    {
        thread_.join();
        if (!rest_.ok)
            return {};
        return {true, rest_.end, output + rest_.output - window_size, block_};
    }

private:
    // How far from its first byte it looks for a block.
    static constexpr uint64_t search_length = 4 << 20;

    void run()
    {
        const uint64_t to = std::min(reader_.limit(), from_ + search_length);
        for (uint64_t at = from_; at < to && !abandoned_.load(std::memory_order_relaxed); ++at) {
            uint8_t b[3];
            if (!reader_.bytes(at, b, sizeof b))
                break;
            const uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16;
            for (int shift = 0; shift < 8; ++shift) {
                if (!may_begin_dynamic_block(bits >> shift))
                    continue;
                const uint64_t bit = at * 8 + uint64_t(shift);
                inflater walk(reader_, bit, window_size, &abandoned_);
                if (walk.next() != inflater::block::more)
                    continue;
                const inflater::block second = walk.next();
                if (second == inflater::block::broken)
                    continue;
                guess_.set_value(bit);
                rest_ = second == inflater::block::last ? walk.end() : walk.rest();
                return;
            }
        }
        guess_.set_value(UINT64_MAX);
    }

    std::unique_ptr<platform::byte_source> source_;
    reader reader_;
    const uint64_t from_;
    std::atomic<bool> abandoned_{false};
    std::promise<uint64_t> guess_;
    std::future<uint64_t> guessed_ = guess_.get_future();
    uint64_t block_ = UINT64_MAX;
    deflate_end rest_; // from the block on, read once the thread has ended
    std::thread thread_;
};

} // namespace

deflate_end walk_deflate(reader& r, uint64_t at, uint64_t split_after)
{
    inflater walk(r, at * 8, 0);
    std::optional<walk_ahead> ahead;
    bool split = false;
    for (;;) {
        const uint64_t bit = walk.bit_offset(), here = bit / 8;
        if (!split && here - at >= split_after && here < r.limit()) {
            split = true;
            if (std::optional<reader::second_view> view = r.beside())
                ahead.emplace(std::move(*view), here + (r.limit() - here) / 2);
        }
        if (ahead && here >= ahead->from() && bit >= ahead->block()) {
            if (bit == ahead->block() && walk.output() >= window_size)
                return ahead->finish(walk.output());
            ahead.reset(); // a wrong guess
        }
        switch (walk.next()) {
        case inflater::block::broken:
            return {};
        case inflater::block::last:
            return walk.end();
        case inflater::block::more:
            break;
        }
    }
}

} // namespace libcarve
