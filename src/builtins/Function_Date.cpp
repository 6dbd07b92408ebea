// The date_* built-ins. A date is a real: days since 30 December 1899 UTC,
// the time of day as the fraction. Time values outside 1970..3000 are
// refused the way the original C runtime refuses them, on every platform.
#include "builtins/Function_Date.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "builtins/Function_Args.h"

namespace
{
// Day number of 1 January 1970 UTC, where time value 0 lies. Noon on 2 January 1970 is therefore
// 25570.5.
constexpr double kUnixEpochDate = 25569.0;
constexpr int64_t kLastTime = 32535215999;  // 3000-12-31 23:59:59 UTC

// Both ends are accepted. The -1 that mktime and timegm give on failure falls outside, so one test
// covers failed conversions and dates out of range.
bool TimeInRange(int64_t t)
{
    return t >= 0 && t <= kLastTime;
}

// The half second makes the truncation back to seconds exact.
double Date_FromTime(int64_t t)
{
    // Time value 0 becomes 25569 plus 0.5/86400, about 25569.0000058, and 86399 stays just short
    // of 25570, so the extra half second does not push the last second of a day into the next one.
    return (static_cast<double>(t) + 0.5) / 86400.0 + kUnixEpochDate;
}

// Converts by the distance from 1970 so dates near it keep their seconds.
bool Date_ToTime(double date, int64_t* t)
{
    const double seconds = (date - kUnixEpochDate) * 86400.0;
    const int64_t v = Real_ToInt64(seconds);
    // INT64_MIN is treated as "no usable number". *t is written only on success, so callers must
    // test the return value before they read it.
    if (v == INT64_MIN || !TimeInRange(v))
        return false;
    *t = v;
    return true;
}

// Splits a date into fields in the process's time zone. The same date can therefore read as a
// different hour, or even a different day, on another machine. On false the record must not be
// used.
bool Date_Local(double date, struct tm* out)
{
    int64_t t;
    if (!Date_ToTime(date, &t))
        return false;
    const time_t tt = static_cast<time_t>(t);
    return localtime_r(&tt, out) != nullptr;
}

// The UTC twin of Date_Local. Date_Add uses it so that local clock changes play no part in its
// sums.
bool Date_Utc(double date, struct tm* out)
{
    int64_t t;
    if (!Date_ToTime(date, &t))
        return false;
    const time_t tt = static_cast<time_t>(t);
    return gmtime_r(&tt, out) != nullptr;
}

// A refused record gives the time value -1.
int64_t Time_FromLocal(struct tm* tm)
{
    // Lets mktime work out whether summer time applies on that day. A 0 left from clearing the
    // record would claim standard time and shift summer dates by an hour where clocks change.
    tm->tm_isdst = -1;
    // mktime carries fields that are out of their range into the next larger one: month 13 becomes
    // January of the following year, and day 0 the last day of the month before. It also writes
    // the carried fields back into the record.
    const time_t t = mktime(tm);
    return TimeInRange(static_cast<int64_t>(t)) ? static_cast<int64_t>(t) : -1;
}

// Same carrying as Time_FromLocal but read as UTC, so no zone or summer time enters. Date_Add
// relies on the carrying to turn an oversized field into a proper date.
int64_t Time_FromUtc(struct tm* tm)
{
    const time_t t = timegm(tm);
    return TimeInRange(static_cast<int64_t>(t)) ? static_cast<int64_t>(t) : -1;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 and 2100 are not.
bool Year_IsLeap(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table directly, so the caller must keep it within 1..12. Date_Valid tests
// the range first, and the Tm_ readers pass tm_mon + 1.
int32_t Month_Days(int64_t year, int32_t month)  // month 1..12
{
    static const int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (month == 2 && Year_IsLeap(year)) ? 29 : days[month - 1];
}

// Seconds since 1 January 00:00 of the record's year.
int64_t Tm_SecondsOfYear(const struct tm& tm)
{
    const int64_t year = static_cast<int64_t>(tm.tm_year) + 1900;
    // tm_mday starts at 1, so one is taken off to count finished days. tm_mon starts at 0 and so
    // equals the number of finished months, which the loop adds up.
    int64_t days = tm.tm_mday - 1;
    for (int32_t m = 1; m <= tm.tm_mon; ++m)
        days += Month_Days(year, m);
    // For 1 March 02:00 in a common year, days is 31 + 28 = 59 and the result (59 * 24 + 2) * 3600
    // = 5104800. It counts clock fields, so a summer time change during the year does not alter
    // it.
    return ((days * 24 + tm.tm_hour) * 60 + tm.tm_min) * 60 + tm.tm_sec;
}

// Common exit of the functions that return a date. A refused time, -1, still comes out as a real,
// half a second below 25569.
void Result_Time(SValue* result, int64_t t)
{
    Result_Real(result, Date_FromTime(t));
}

// ---- current date ----
void F_DateCurrentDatetime(FUNCTION_ARGS)
{
    // Registered under three names, so date_current_date and date_current_time also return the day
    // together with the time of day.
    Result_Time(result, static_cast<int64_t>(time(nullptr)));
}

// ---- making dates ----
void F_DateCreateDatetime(FUNCTION_ARGS)
{
    struct tm tm = {};
    int32_t year = Arg_Round(args, 0);
    // An early year is raised to 1900 instead of being refused at once, unlike in
    // F_DateCreateDate. The result still falls before 1970 and is refused by Time_FromLocal,
    // unless the other fields carry it far enough forward.
    if (year < 1900)
        year = 1900;
    tm.tm_year = year - 1900;
    int32_t parts[5];
    for (int32_t i = 0; i < 5; ++i)
    {
        // These parts are cut to whole numbers while the year is rounded: month 2.9 means
        // February, but year 2019.9 means 2020.
        parts[i] = Arg_Trunc(args, i + 1);
        if (parts[i] == INT32_MIN)  // past int's range: no date
        {
            Result_Time(result, -1);
            return;
        }
    }
    // The record counts months from 0. Month 13 becomes 12 here, and mktime carries it into
    // January of the next year.
    tm.tm_mon = parts[0] - 1;
    tm.tm_mday = parts[1];
    tm.tm_hour = parts[2];
    tm.tm_min = parts[3];
    tm.tm_sec = parts[4];
    Result_Time(result, Time_FromLocal(&tm));
}

void F_DateCreateDate(FUNCTION_ARGS)
{
    // The time fields stay zero, so the result is local midnight at the start of the day.
    struct tm tm = {};
    const int32_t year = Arg_Round(args, 0);
    const int32_t month = Arg_Round(args, 1);
    if (year == INT32_MIN || month == INT32_MIN || year < 1900)
    {
        Result_Time(result, -1);
        return;
    }
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = Arg_Round(args, 2);
    Result_Time(result, Time_FromLocal(&tm));
}

// Today at the given local time of day.
void F_DateCreateTime(FUNCTION_ARGS)
{
    const time_t now = time(nullptr);
    struct tm tm = {};
    if (!localtime_r(&now, &tm))
    {
        Result_Time(result, -1);
        return;
    }
    // The day fields keep today's values and just the time is replaced. Hour 25 carries over to
    // 01:00 tomorrow, and Time_FromLocal settles summer time afresh for the new time.
    tm.tm_hour = Arg_Round(args, 0);
    tm.tm_min = Arg_Round(args, 1);
    tm.tm_sec = Arg_Round(args, 2);
    Result_Time(result, Time_FromLocal(&tm));
}

// ---- validation ----
bool Args_Integers(const SValue* args, int32_t argc, int32_t want, int64_t* out)
{
    // An exact count is required, so missing or extra arguments make the date or time invalid
    // rather than raising an error.
    if (argc != want || !args)
        return false;
    for (int32_t i = 0; i < want; ++i)
    {
        if (!SValue_IsReal(&args[i]))
            return false;
        const double v = args[i].real;
        // Refuses NaN, infinities and fractions. The limit lies just below 2^53, where a double
        // still holds each whole number exactly, so the cast below loses nothing.
        if (!std::isfinite(v) || v != std::trunc(v) || std::fabs(v) > 9.0e15)
            return false;
        out[i] = static_cast<int64_t>(v);
    }
    return true;
}

// Takes year, month, day. The month range must be tested before Month_Days, which indexes a table
// with it. 29 February passes for 2024 and fails for 2023. The year is not held to 1970..3000, so
// a date accepted here may still be refused by the create functions.
bool Date_Valid(const int64_t* v)
{
    return v[0] >= 0 && v[1] >= 1 && v[1] <= 12 && v[2] >= 1 && v[2] <= Month_Days(v[0], static_cast<int32_t>(v[1]));
}

// Takes hour, minute, second. A leap second written as 60 is not accepted.
bool Time_Valid(const int64_t* v)
{
    return v[0] >= 0 && v[0] <= 23 && v[1] >= 0 && v[1] <= 59 && v[2] >= 0 && v[2] <= 59;
}

void F_DateValidDatetime(FUNCTION_ARGS)
{
    int64_t v[6];
    // The order of the tests matters: v is filled only once Args_Integers has succeeded, and &&
    // keeps the other checks from reading it before that. v + 3 is where the time part begins.
    Result_Real(result, Args_Integers(args, argc, 6, v) && Date_Valid(v) && Time_Valid(v + 3) ? 1.0 : 0.0);
}

void F_DateValidDate(FUNCTION_ARGS)
{
    int64_t v[3];
    Result_Real(result, Args_Integers(args, argc, 3, v) && Date_Valid(v) ? 1.0 : 0.0);
}

void F_DateValidTime(FUNCTION_ARGS)
{
    int64_t v[3];
    Result_Real(result, Args_Integers(args, argc, 3, v) && Time_Valid(v) ? 1.0 : 0.0);
}

// ---- adding, in UTC ----
enum EDateUnit
{
    // The values index the fields array in Date_Add, so both lists must keep the same order.
    UNIT_YEAR,
    UNIT_MONTH,
    UNIT_DAY,
    UNIT_HOUR,
    UNIT_MINUTE,
    UNIT_SECOND
};

// Splits the date in UTC, adds the amount to one field and lets timegm carry the excess. 31
// January 2023 plus one month becomes 31 February, which carries to 3 March 2023.
void Date_Add(SValue* result, double date, EDateUnit unit, int64_t amount)
{
    struct tm tm = {};
    if (!Date_Utc(date, &tm))
    {
        Result_Time(result, -1);
        return;
    }
    int* fields[] = {&tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec};
    // Added in 64 bits because the field is an int and the amount may be far larger. An amount of
    // INT64_MIN, the mark for one out of range, stays below INT_MIN and is refused by the next
    // test.
    const int64_t sum = static_cast<int64_t>(*fields[unit]) + amount;
    if (sum < INT_MIN || sum > INT_MAX)
    {
        Result_Time(result, -1);
        return;
    }
    *fields[unit] = static_cast<int>(sum);
    Result_Time(result, Time_FromUtc(&tm));
}

int64_t Arg_RoundWide(const SValue* args, int32_t i)
{
    return Real_ToInt64(std::nearbyint(Arg_Real(args, i)));
}

void F_DateIncYear(FUNCTION_ARGS) { Date_Add(result, Arg_Real(args, 0), UNIT_YEAR, Arg_RoundWide(args, 1)); }
void F_DateIncMonth(FUNCTION_ARGS) { Date_Add(result, Arg_Real(args, 0), UNIT_MONTH, Arg_RoundWide(args, 1)); }
void F_DateIncWeek(FUNCTION_ARGS)
{
    const int64_t weeks = Arg_RoundWide(args, 1);
    // Tested before multiplying, since signed overflow is undefined. INT64_MIN makes Date_Add
    // refuse the sum.
    const int64_t days = (weeks > INT64_MAX / 7 || weeks < INT64_MIN / 7) ? INT64_MIN : weeks * 7;
    Date_Add(result, Arg_Real(args, 0), UNIT_DAY, days);
}
void F_DateIncDay(FUNCTION_ARGS)
{
    // Days go straight to the integer conversion, without the rounding step the other units get
    // from Arg_RoundWide.
    Date_Add(result, Arg_Real(args, 0), UNIT_DAY, Real_ToInt64(Arg_Real(args, 1)));
}
void F_DateIncHour(FUNCTION_ARGS) { Date_Add(result, Arg_Real(args, 0), UNIT_HOUR, Arg_RoundWide(args, 1)); }
void F_DateIncMinute(FUNCTION_ARGS) { Date_Add(result, Arg_Real(args, 0), UNIT_MINUTE, Arg_RoundWide(args, 1)); }
void F_DateIncSecond(FUNCTION_ARGS) { Date_Add(result, Arg_Real(args, 0), UNIT_SECOND, Arg_RoundWide(args, 1)); }

// ---- reading components, local time; a refused date reads 0 ----
template <int64_t (*Read)(const struct tm&)>
void F_DateGet(FUNCTION_ARGS)
{
    struct tm tm = {};
    // The template parameter picks the reader, so one body serves the whole date_get_* family.
    // Read runs only after Date_Local has filled the record.
    Result_Real(result, Date_Local(Arg_Real(args, 0), &tm) ? static_cast<double>(Read(tm)) : 0.0);
}

int64_t Tm_Year(const struct tm& tm) { return static_cast<int64_t>(tm.tm_year) + 1900; }
int64_t Tm_Month(const struct tm& tm) { return tm.tm_mon + 1; }
// Counts blocks of seven days from 1 January, starting at 0, whatever weekday the year begins on.
// 1 to 7 January give 0 and 31 December gives 52.
int64_t Tm_Week(const struct tm& tm) { return tm.tm_yday / 7; }
int64_t Tm_Day(const struct tm& tm) { return tm.tm_mday; }
int64_t Tm_Hour(const struct tm& tm) { return tm.tm_hour; }
int64_t Tm_Minute(const struct tm& tm) { return tm.tm_min; }
int64_t Tm_Second(const struct tm& tm) { return tm.tm_sec; }
// Sunday is 0 and Saturday 6.
int64_t Tm_Weekday(const struct tm& tm) { return tm.tm_wday; }
// One day is added so that counting starts at 1: 1 January gives 86400 / 86400 = 1. The hour and
// minute counts below start at 0.
int64_t Tm_DayOfYear(const struct tm& tm) { return (Tm_SecondsOfYear(tm) + 86400) / 86400; }
int64_t Tm_HourOfYear(const struct tm& tm) { return Tm_SecondsOfYear(tm) / 3600; }
int64_t Tm_MinuteOfYear(const struct tm& tm) { return Tm_SecondsOfYear(tm) / 60; }
int64_t Tm_DaysInMonth(const struct tm& tm) { return Month_Days(Tm_Year(tm), tm.tm_mon + 1); }
int64_t Tm_DaysInYear(const struct tm& tm) { return Year_IsLeap(Tm_Year(tm)) ? 366 : 365; }
int64_t Tm_LeapYear(const struct tm& tm) { return Year_IsLeap(Tm_Year(tm)) ? 1 : 0; }
int64_t Tm_IsToday(const struct tm& tm)
{
    const time_t now = time(nullptr);
    struct tm today = {};
    if (!localtime_r(&now, &today))
        return 0;
    // Both records are in local time, so "today" changes at local midnight, not at midnight UTC.
    return today.tm_year == tm.tm_year && today.tm_mon == tm.tm_mon && today.tm_yday == tm.tm_yday ? 1 : 0;
}

// ---- spans ----
template <int Unit>
void F_DateSpan(FUNCTION_ARGS)
{
    // Indexed by Unit, in the order of the F_DateSpan<0> to F_DateSpan<6> rows of the table below.
    // The first two equal 1/365.25 and 12/365.25, so years and months are average lengths and the
    // calendar is not consulted.
    static const double factors[] = {0.0027378507871321013, 0.03285420944558522, 1.0 / 7.0, 1.0, 24.0, 1440.0, 86400.0};
    // The sign is dropped, so the order of the two dates does not matter. The result keeps its
    // fraction: 36 hours apart is 1.5 days.
    Result_Real(result, std::fabs(Arg_Real(args, 0) - Arg_Real(args, 1)) * factors[Unit]);
}

// ---- comparisons ----
double Compare(double a, double b)
{
    // Two equal values give 0, and so does a NaN on either side, because both tests then fail.
    return a > b ? 1.0 : (a < b ? -1.0 : 0.0);
}
double Date_Fraction(double d)
{
    // Cuts toward zero, so a date before day 0 has a negative fraction: -1.25 gives -0.25.
    return d - std::trunc(d);
}

void F_DateCompareDatetime(FUNCTION_ARGS) { Result_Real(result, Compare(Arg_Real(args, 0), Arg_Real(args, 1))); }
void F_DateCompareDate(FUNCTION_ARGS)
{
    // The whole part changes at midnight UTC, so two moments on the same local day can compare as
    // different dates.
    Result_Real(result, Compare(std::trunc(Arg_Real(args, 0)), std::trunc(Arg_Real(args, 1))));
}
void F_DateCompareTime(FUNCTION_ARGS)
{
    Result_Real(result, Compare(Date_Fraction(Arg_Real(args, 0)), Date_Fraction(Arg_Real(args, 1))));
}
void F_DateDateOf(FUNCTION_ARGS) { Result_Real(result, std::trunc(Arg_Real(args, 0))); }
void F_DateTimeOf(FUNCTION_ARGS) { Result_Real(result, Date_Fraction(Arg_Real(args, 0))); }

// ---- texts: the default locale's numeric forms whatever the process locale ----
void Date_Text(SValue* result, double date, const char* format)
{
    struct tm tm = {};
    if (!Date_Local(date, &tm))
    {
        Result_String(result, "invalid time");
        return;
    }
    char text[1024];
    // A return of 0 means the text did not fit or was empty, and the buffer's contents are then
    // unspecified, so it is ended by hand.
    if (strftime(text, sizeof text, format, &tm) == 0)
        text[0] = '\0';
    Result_String(result, text);
}

// Month first and a two-digit year: 5 March 2024, 14:07:09 local time reads 03/05/24 14:07:09.
void F_DateDatetimeString(FUNCTION_ARGS) { Date_Text(result, Arg_Real(args, 0), "%m/%d/%y %H:%M:%S"); }
void F_DateDateString(FUNCTION_ARGS) { Date_Text(result, Arg_Real(args, 0), "%m/%d/%y"); }
void F_DateTimeString(FUNCTION_ARGS) { Date_Text(result, Arg_Real(args, 0), "%H:%M:%S"); }

// Each row gives the script name, the body and the argument count. A new component needs a Tm_
// reader and one F_DateGet row here.
const SFunctionEntry dateFunctions[] = {
    {"date_current_datetime", F_DateCurrentDatetime, 0},
    {"date_current_date", F_DateCurrentDatetime, 0},
    {"date_current_time", F_DateCurrentDatetime, 0},
    {"date_create_datetime", F_DateCreateDatetime, 6},
    {"date_create_date", F_DateCreateDate, 3},
    {"date_create_time", F_DateCreateTime, 3},
    {"date_valid_datetime", F_DateValidDatetime, 6},
    {"date_valid_date", F_DateValidDate, 3},
    {"date_valid_time", F_DateValidTime, 3},
    {"date_inc_year", F_DateIncYear, 2},
    {"date_inc_month", F_DateIncMonth, 2},
    {"date_inc_week", F_DateIncWeek, 2},
    {"date_inc_day", F_DateIncDay, 2},
    {"date_inc_hour", F_DateIncHour, 2},
    {"date_inc_minute", F_DateIncMinute, 2},
    {"date_inc_second", F_DateIncSecond, 2},
    {"date_get_year", F_DateGet<Tm_Year>, 1},
    {"date_get_month", F_DateGet<Tm_Month>, 1},
    {"date_get_week", F_DateGet<Tm_Week>, 1},
    {"date_get_day", F_DateGet<Tm_Day>, 1},
    {"date_get_hour", F_DateGet<Tm_Hour>, 1},
    {"date_get_minute", F_DateGet<Tm_Minute>, 1},
    {"date_get_second", F_DateGet<Tm_Second>, 1},
    {"date_get_weekday", F_DateGet<Tm_Weekday>, 1},
    {"date_get_day_of_year", F_DateGet<Tm_DayOfYear>, 1},
    {"date_get_hour_of_year", F_DateGet<Tm_HourOfYear>, 1},
    {"date_get_minute_of_year", F_DateGet<Tm_MinuteOfYear>, 1},
    {"date_get_second_of_year", F_DateGet<Tm_SecondsOfYear>, 1},
    {"date_year_span", F_DateSpan<0>, 2},
    {"date_month_span", F_DateSpan<1>, 2},
    {"date_week_span", F_DateSpan<2>, 2},
    {"date_day_span", F_DateSpan<3>, 2},
    {"date_hour_span", F_DateSpan<4>, 2},
    {"date_minute_span", F_DateSpan<5>, 2},
    {"date_second_span", F_DateSpan<6>, 2},
    {"date_compare_datetime", F_DateCompareDatetime, 2},
    {"date_compare_date", F_DateCompareDate, 2},
    {"date_compare_time", F_DateCompareTime, 2},
    {"date_date_of", F_DateDateOf, 1},
    {"date_time_of", F_DateTimeOf, 1},
    {"date_datetime_string", F_DateDatetimeString, 1},
    {"date_date_string", F_DateDateString, 1},
    {"date_time_string", F_DateTimeString, 1},
    {"date_days_in_month", F_DateGet<Tm_DaysInMonth>, 1},
    {"date_days_in_year", F_DateGet<Tm_DaysInYear>, 1},
    {"date_leap_year", F_DateGet<Tm_LeapYear>, 1},
    {"date_is_today", F_DateGet<Tm_IsToday>, 1},
};
}  // namespace

// The one function here visible to other sources. The bodies sit in the unnamed namespace and are
// reached through the table.
void InitDateFunctions()
{
    Function_AddTable(dateFunctions);
}
