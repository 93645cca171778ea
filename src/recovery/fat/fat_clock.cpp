/*
 * Turns packed FAT dates and times into seconds since 1970 through mktime, read as local time;
 * fat_clock keeps each result by its date and time.
 */
#include "recovery/fat/fat_clock.h"

#include <ctime>

int64_t fat_seconds(uint16_t date, uint16_t time)
{
    if (date == 0) // never set: not a day in 1979
        return 0;
    std::tm calendar{};
    // FAT years count from 1980 and tm_year from 1900, hence +80; seconds are stored halved, so 29
    // gives 58.
    calendar.tm_year = (date >> 9) + 80;
    calendar.tm_mon = ((date >> 5) & 15) - 1;
    calendar.tm_mday = date & 31;
    calendar.tm_hour = time >> 11;
    calendar.tm_min = (time >> 5) & 63;
    calendar.tm_sec = (time & 31) * 2;
    calendar.tm_isdst = 0;
    const std::time_t seconds = std::mktime(&calendar);
    return seconds == std::time_t(-1) ? 0 : int64_t(seconds);
}

int64_t fat_clock::seconds(uint16_t date, uint16_t time)
{
    const auto [at, added] = times_.try_emplace(uint32_t(date) << 16 | time, 0);
    if (added)
        at->second = fat_seconds(date, time);
    return at->second;
}
