// Clock (real, fixed or shifted) and the C runtime's random source.

#include "os/clock.h"

#include "internal.h"

#include <ctime>

namespace os {

using namespace detail;

namespace {

// Gives wall-clock seconds since the epoch, with milliseconds cut down from nanoseconds (a tv_nsec
// of 999,999,999 gives 999, never 1000).
void realNow(std::int64_t& sec, int& ms) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    sec = ts.tv_sec;
    ms = static_cast<int>(ts.tv_nsec / 1000000);
}

// In fixed mode every call gives the same instant, so time does not advance; offset mode shifts
// only the seconds, so the milliseconds stay the real ones.
void current(std::int64_t& sec, int& ms) {
    State& s = state();
    switch (s.clockMode) {
    case ClockMode::fixed:
        sec = s.fixedSeconds;
        ms = s.fixedMillisecond;
        return;
    case ClockMode::offset:
        realNow(sec, ms);
        sec += s.offsetSeconds;
        return;
    case ClockMode::real:
        realNow(sec, ms);
        return;
    }
}

} // namespace

std::int64_t now() {
    std::int64_t sec;
    int ms;
    current(sec, ms);
    return sec;
}

LocalTime localTime() {
    std::int64_t sec;
    int ms;
    current(sec, ms);
    // localtime_r reads the process's own time zone, so the same seconds can give different parts
    // on hosts with different zones.
    time_t t = static_cast<time_t>(sec);
    tm parts{};
    localtime_r(&t, &parts);
    LocalTime r;
    r.year = parts.tm_year + 1900;
    r.month = parts.tm_mon + 1;
    r.day = parts.tm_mday;
    r.hour = parts.tm_hour;
    r.minute = parts.tm_min;
    r.second = parts.tm_sec;
    r.millisecond = ms;
    r.dayOfWeek = parts.tm_wday;
    return r;
}

void setFixedLocalTime(const LocalTime& t) {
    tm parts{};
    parts.tm_year = t.year - 1900;
    parts.tm_mon = t.month - 1;
    parts.tm_mday = t.day;
    parts.tm_hour = t.hour;
    parts.tm_min = t.minute;
    parts.tm_sec = t.second;
    // -1 lets mktime decide whether daylight saving applies; mktime also carries out-of-range
    // fields over, so month 13 becomes January of the next year.
    parts.tm_isdst = -1;
    setFixedTime(static_cast<std::int64_t>(mktime(&parts)), t.millisecond);
}

void setFixedTime(std::int64_t seconds, int millisecond) {
    State& s = state();
    s.clockMode = ClockMode::fixed;
    s.fixedSeconds = seconds;
    // Milliseconds are clamped into 0..999: 1500 is stored as 999, -5 as 0.
    s.fixedMillisecond = millisecond < 0 ? 0 : (millisecond > 999 ? 999 : millisecond);
}

void setClockOffset(std::int64_t seconds) {
    State& s = state();
    s.clockMode = ClockMode::offset;
    s.offsetSeconds = seconds;
}

void useRealClock() {
    state().clockMode = ClockMode::real;
}

// The runtime's linear congruential generator: the same seed gives the same sequence
// as the host's runtime does.
void seedRandom(unsigned seed) {
    state().randomState = seed;
}

int nextRandom() {
    std::uint32_t& x = state().randomState;
    // The state advances on every call, and only bits 16..30 are returned, so results lie in
    // 0..32767; from seed 0, x becomes 2531011 and the call returns 2531011 >> 16 = 38.
    x = x * 214013u + 2531011u;
    return static_cast<int>((x >> 16) & 0x7FFF);
}

} // namespace os
