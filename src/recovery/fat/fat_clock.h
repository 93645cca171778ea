// FAT dates and times as seconds since 1970: the fields are local time.
#pragma once

#include <cstdint>
#include <unordered_map>

// Seconds since 1970 of a FAT date and time taken as local time; 0 when
// the date was never set or the calendar conversion fails.
int64_t fat_seconds(uint16_t date, uint16_t time);

// fat_seconds, each date and time converted once: the calendar conversion
// asks the system for the time zone every time, and the entries of a volume
// share their times (files copied together, access dates without a time).
// Clear it between scans, as the time zone may have changed.
class fat_clock {
public:
    int64_t seconds(uint16_t date, uint16_t time);
    void clear() { times_.clear(); }

private:
    std::unordered_map<uint32_t, int64_t> times_; // by date << 16 | time
};
