/*
 * Drives the os clock and random source and checks what they report. The fixture resets os state
 * before and after each test, so a fixed time, a clock offset or a seed set in one test cannot
 * leak into the next. While a fixed local time is set, it is returned field by field with its
 * weekday filled in, and now() stops moving. An offset shifts the real clock, and useRealClock
 * drops both the fixed time and the offset.
 */
#include "os/clock.h"
#include "os/path.h"

#include <gtest/gtest.h>

#include <ctime>

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override { os::reset(); }
    void TearDown() override { os::reset(); }
};

TEST_F(ClockTest, AFixedLocalTimeReadsBack) {
    os::LocalTime t;
    t.year = 2025;
    t.month = 3;
    t.day = 4;
    t.hour = 5;
    t.minute = 6;
    t.second = 7;
    t.millisecond = 250;
    os::setFixedLocalTime(t);
    const os::LocalTime r = os::localTime();
    EXPECT_EQ(r.year, 2025);
    EXPECT_EQ(r.month, 3);
    EXPECT_EQ(r.day, 4);
    EXPECT_EQ(r.hour, 5);
    EXPECT_EQ(r.minute, 6);
    EXPECT_EQ(r.second, 7);
    EXPECT_EQ(r.millisecond, 250);
    // The weekday is derived from the date and was never set.
    EXPECT_EQ(r.dayOfWeek, 2);       // a Tuesday
    EXPECT_EQ(os::now(), os::now()); // it stands still
}

TEST_F(ClockTest, OffsetAndRealClock) {
    // The real time is read just once, so each comparison allows two seconds of slack.
    const std::int64_t real = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_LE(std::abs(os::now() - real), 2);
    // The offset shifts every later reading of now() by one day back.
    os::setClockOffset(-86400);
    EXPECT_LE(std::abs(os::now() - (real - 86400)), 2);
    os::setFixedTime(1000, 5);
    EXPECT_EQ(os::now(), 1000);
    // Afterwards now() matches the real clock again, so both the fixed time and the offset are
    // dropped.
    os::useRealClock();
    EXPECT_LE(std::abs(os::now() - real), 2);
}

TEST_F(ClockTest, RandomSourceIsTheRuntimesSequence) {
    // without a seed the runtime starts as if seeded with 1
    EXPECT_EQ(os::nextRandom(), 41);
    EXPECT_EQ(os::nextRandom(), 18467);
    // Seeding with 1 restarts the same sequence that an unseeded source gives.
    os::seedRandom(1);
    EXPECT_EQ(os::nextRandom(), 41);
    EXPECT_EQ(os::nextRandom(), 18467);
    EXPECT_EQ(os::nextRandom(), 6334);
    os::seedRandom(788);
    // For any seed, every value stays within 0..32767.
    for (int i = 0; i < 1000; ++i) {
        const int v = os::nextRandom();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}
