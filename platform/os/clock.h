#pragma once
// Clock and the C-style random source. Real time unless a test fixes or shifts it.

#include <cstdint>

namespace os {

struct LocalTime {
    int year = 1970;     // e.g. 2025
    int month = 1;       // 1-12
    int day = 1;         // 1-31
    int hour = 0;        // 0-23
    int minute = 0;      // 0-59
    int second = 0;      // 0-59
    int millisecond = 0; // 0-999
    int dayOfWeek = 4;   // 0 Sunday ... 6 Saturday
};

// Seconds since 1970-01-01 UTC (the C library's time()).
std::int64_t now();
// Now as local time of the machine's time zone.
LocalTime localTime();

// Fixes the clock at a local time (dayOfWeek is ignored and recomputed); it then stands still.
void setFixedLocalTime(const LocalTime& t);
// Fixes the clock at seconds since 1970 UTC plus milliseconds.
void setFixedTime(std::int64_t seconds, int millisecond = 0);
// Runs the real clock shifted by the given seconds.
void setClockOffset(std::int64_t seconds);
// Back to the real clock.
void useRealClock();

// The C library's random source as the host's runtime has it: seed, then values 0..32767.
void seedRandom(unsigned seed);
int nextRandom();

} // namespace os
