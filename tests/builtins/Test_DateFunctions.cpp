// The date_* built-ins under fixed time zones and a non-English locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "MathTestSupport.h"

using namespace mathtest;

namespace
{
// Dates count days, with 25569 for 1970-01-01, and a made date carries half a second more. A time
// of -1 second, which mktime gives on failure, thus becomes half a second before 1970.
constexpr double kRefused = 25569.0 - 0.5 / 86400.0;

class DateFunctions : public GroupTest
{
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        // The text is copied into savedTz before UseZone runs, because setenv may make the pointer
        // from getenv invalid.
        const char* tz = getenv("TZ");
        hadTz = tz != nullptr;
        if (tz)
            savedTz = tz;
        UseZone("UTC");
    }
    void TearDown() override
    {
        // A variable that was not set is removed again rather than set to an empty text, which is
        // a different setting.
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library has to be told to read TZ again; changing the variable alone need not
        // affect local times.
        tzset();
        setlocale(LC_ALL, "C");
        GroupTest::TearDown();
    }
    static void UseZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }
    static double Num(const char* name, std::vector<Arg> args) { return CallArgs(name, std::move(args)).real; }
    // The parts are read as local time, so the number depends on the zone in force at the call.
    // Tests that switch zones must do so before making their dates.
    static double Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        return Num("date_create_datetime", {y, mo, d, h, mi, s});
    }
    bool hadTz = false;
    std::string savedTz;
};

TEST_F(DateFunctions, MakingDatesInUtc)
{
    // 2020-02-29 is 18321 days after 1970-01-01.
    const double leapNoon = 25569.0 + 18321.0 + 0.5 + 0.5 / 86400.0;
    EXPECT_DOUBLE_EQ(Make(2020, 2, 29, 12), leapNoon);
    EXPECT_EQ(Num("date_get_hour", {leapNoon}), 12);
    EXPECT_EQ(Num("date_get_day", {leapNoon}), 29);

    EXPECT_EQ(Make(1800, 1, 1), kRefused);  // taken as 1900, before 1970
    EXPECT_EQ(Make(3001, 1, 1), kRefused);
    EXPECT_EQ(Num("date_create_datetime", {2020, 1e12, 1, 0, 0, 0}), kRefused);  // no crash past int's range
    // Truncated month in datetime, rounded in date.
    EXPECT_EQ(Num("date_get_month", {Num("date_create_datetime", {2021, 2.9, 1, 0, 0, 0})}), 2);
    // The same 2.9 becomes month 3 here, while date_create_datetime cuts it down to 2.
    EXPECT_EQ(Num("date_get_month", {Num("date_create_date", {2021, 2.9, 1})}), 3);
    EXPECT_EQ(Num("date_create_date", {2021, 3, 1}), Make(2021, 3, 1));

    // date_create_time: today at that time of day.
    const double at = Num("date_create_time", {13, 14, 15});
    EXPECT_NE(at, kRefused);
    EXPECT_EQ(Num("date_is_today", {at}), 1);
    EXPECT_EQ(Num("date_get_minute", {at}), 14);
    EXPECT_EQ(Num("date_get_second", {at}), 15);

    // The current date keeps its time of day.
    const double now = Num("date_current_date", {});
    EXPECT_NE(now, std::trunc(now));
    EXPECT_EQ(Num("date_is_today", {now}), 1);
    EXPECT_EQ(Num("date_is_today", {Make(2001, 1, 1)}), 0);
}

TEST_F(DateFunctions, Validation)
{
    // The names repeat from row to row, so a failure also prints the row number, taken from the
    // position of the row in the array.
    struct SCase
    {
        const char* name;
        std::vector<Arg> args;
        double want;
    };
    // 2000 is a leap year and 2100 is not, as a century year has to divide by 400. A text among
    // the parts or a missing part makes the date invalid.
    const SCase cases[] = {
        {"date_valid_date", {2000, 2, 29}, 1},
        {"date_valid_date", {2100, 2, 29}, 0},
        {"date_valid_date", {2024, 4, 31}, 0},
        {"date_valid_date", {-1, 1, 1}, 0},
        {"date_valid_date", {0, 12, 31}, 1},
        {"date_valid_date", {2024, "1", 1}, 0},
        {"date_valid_date", {2024, 1}, 0},
        {"date_valid_time", {12, 30, 59.5}, 0},
        {"date_valid_time", {23, 59, 59}, 1},
        {"date_valid_time", {24, 0, 0}, 0},
        {"date_valid_datetime", {2024, 2, 29, 23, 59, 59}, 1},
        {"date_valid_datetime", {2023, 2, 29, 0, 0, 0}, 0},
        {"date_valid_datetime", {2024, 2, 1, 0, 60, 0}, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Num(c.name, c.args), c.want) << c.name << " #" << (&c - cases);
}

TEST_F(DateFunctions, AddingCarriesIntoLargerUnits)
{
    const double d = Make(2021, 5, 10, 8, 0, 0);
    struct SCase
    {
        const char* name;
        double date;
        double amount;
        double want;
    };
    // One month after January 31 is February 31, which runs over: by 3 days in 2021, giving March
    // 3, and by 2 in the leap year 2020, giving March 2. Days drop their fraction, so 1.9 adds 1
    // and -1.9 takes 1 away. Hours round halves to the even number, so 1.5 and 2.5 both add 2. A
    // result outside the accepted range is refused.
    const SCase cases[] = {
        {"date_inc_month", Make(2021, 1, 31), 1, Make(2021, 3, 3)},
        {"date_inc_month", Make(2020, 1, 31), 1, Make(2020, 3, 2)},
        {"date_inc_day", d, 1.9, Make(2021, 5, 11, 8)},
        {"date_inc_day", d, -1.9, Make(2021, 5, 9, 8)},
        {"date_inc_hour", d, 1.5, Make(2021, 5, 10, 10)},
        {"date_inc_hour", d, 2.5, Make(2021, 5, 10, 10)},
        {"date_inc_week", d, 2, Make(2021, 5, 24, 8)},
        {"date_inc_year", Make(2020, 2, 29), 1, Make(2021, 3, 1)},
        {"date_inc_minute", d, 90, Make(2021, 5, 10, 9, 30)},
        {"date_inc_second", d, -1, Make(2021, 5, 10, 7, 59, 59)},
        {"date_inc_year", d, 1e300, kRefused},
        {"date_inc_day", kRefused - 5, 1, kRefused},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Num(c.name, {c.date, c.amount}), c.want) << c.name << " #" << (&c - cases);
}

TEST_F(DateFunctions, ComponentsOfTheYear)
{
    const double d = Make(2024, 3, 1, 2, 3, 4);  // leap year: 31 + 29 days before
    // Sixty whole days lie before March 1, so 60 * 24 + 2 = 1442 hours, then 86523 minutes, then
    // 5191384 seconds.
    const double secs = ((60.0 * 24 + 2) * 60 + 3) * 60 + 4;
    struct SCase
    {
        const char* name;
        double want;
    };
    // The day of the year counts from 1, so March 1 is 61, while hours, minutes and seconds count
    // from 0. Week 8 is the number of whole weeks in the 60 days before.
    const SCase cases[] = {
        {"date_get_year", 2024},
        {"date_get_weekday", 5},  // a Friday
        {"date_get_week", 8},
        {"date_get_day_of_year", 61},
        {"date_get_hour_of_year", 60 * 24 + 2},
        {"date_get_minute_of_year", (60 * 24 + 2) * 60 + 3},
        {"date_get_second_of_year", secs},
        {"date_days_in_month", 31},
        {"date_days_in_year", 366},
        {"date_leap_year", 1},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Num(c.name, {d}), c.want) << c.name;
    EXPECT_EQ(Num("date_days_in_month", {Make(2024, 2, 10)}), 29);
    EXPECT_EQ(Num("date_days_in_month", {Make(2100, 2, 10)}), 28);
    // A refused date reads 0 and does not fail.
    EXPECT_EQ(Num("date_get_year", {-1e300}), 0);
    EXPECT_EQ(Num("date_leap_year", {1e300}), 0);
}

TEST_F(DateFunctions, SpansComparisonsAndParts)
{
    const double a = Make(2021, 1, 1, 6);
    const double b = Make(2021, 1, 15, 6);
    // A span has no sign, so swapping the dates gives the same number.
    EXPECT_EQ(Num("date_day_span", {a, b}), Num("date_day_span", {b, a}));
    EXPECT_NEAR(Num("date_week_span", {a, b}), 2.0, 1e-12);
    EXPECT_NEAR(Num("date_hour_span", {a, b}), 14 * 24.0, 1e-9);
    // A year counts as 365.25 days and a month as a twelfth of that, whatever the calendar says
    // about the dates given.
    EXPECT_NEAR(Num("date_year_span", {0, 365.25}), 1.0, 1e-15);
    EXPECT_NEAR(Num("date_month_span", {0, 365.25}), 12.0, 1e-12);

    const double morning = Make(2021, 1, 1, 1);
    const double evening = Make(2021, 1, 1, 23);
    // Only the day counts here, so 01:00 and 23:00 on one day are equal. The datetime comparison
    // tells them apart and gives -1 or 1 by order.
    EXPECT_EQ(Num("date_compare_date", {morning, evening}), 0);
    EXPECT_EQ(Num("date_compare_datetime", {morning, evening}), -1);
    EXPECT_EQ(Num("date_compare_datetime", {evening, morning}), 1);
    EXPECT_EQ(Num("date_compare_time", {b, morning}), 1);
    EXPECT_EQ(Num("date_compare_date", {b, morning}), 1);

    // The whole part of the number is the day and the fraction the time. For 23:00 the fraction is
    // 23/24 plus the half second.
    EXPECT_EQ(Num("date_date_of", {evening}), std::trunc(evening));
    EXPECT_NEAR(Num("date_time_of", {evening}), 23.0 / 24 + 0.5 / 86400, 1e-9);
}

TEST_F(DateFunctions, LocalTimeAndTextsInWarsawWithPolishLocale)
{
    // Has to come before the dates are made, as Make reads its parts in the current zone.
    UseZone("Europe/Warsaw");
    // The locale may not be installed. The checks then still run in the C locale, and the test is
    // marked as skipped only at the end.
    const bool polish = setlocale(LC_ALL, "pl_PL.UTF-8") != nullptr;
    const double summer = Make(2021, 7, 4, 15, 6, 7);  // UTC+2
    const double winter = Make(2021, 1, 4, 15, 6, 7);  // UTC+1
    EXPECT_EQ(Num("date_get_hour", {summer}), 15);
    // Month first, with slashes and two-digit years, even when the Polish locale is active.
    EXPECT_EQ(CallArgs("date_datetime_string", {summer}).text, "07/04/21 15:06:07");
    EXPECT_EQ(CallArgs("date_date_string", {winter}).text, "01/04/21");
    EXPECT_EQ(CallArgs("date_time_string", {winter}).text, "15:06:07");
    // 25000 lies before 25569, the first day of 1970, so there is no time to print.
    EXPECT_EQ(CallArgs("date_time_string", {25000.0}).text, "invalid time");
    EXPECT_EQ(CallArgs("date_date_string", {1e300}).text, "invalid time");

    // The adding entries work in UTC, the readers in local time.
    EXPECT_EQ(Num("date_get_hour", {Num("date_inc_hour", {summer, 1})}), 16);
    UseZone("UTC");
    // The stored numbers are in UTC and do not change with the zone. Made at 15:06 in Warsaw, the
    // summer date reads 15 - 2 = 13 and the winter one 15 - 1 = 14.
    EXPECT_EQ(Num("date_get_hour", {summer}), 13);
    EXPECT_EQ(Num("date_get_hour", {winter}), 14);
    if (!polish)
        GTEST_SKIP() << "no pl_PL.UTF-8 locale; texts checked in the C locale only";
}
}  // namespace
