/*
 * Reads the strict UTC timestamps of the firmware list and converts them to seconds since the
 * epoch. read_catalogue_time checks digits and separators at fixed positions, takes an optional
 * fraction, and requires a final Z. It then rejects dates and times that don't exist.
 * seconds_since_epoch repeats that existence check before counting days with days_from_civil.
 */
#include "firmware/catalogue/catalogue_time.h"

namespace vkt::firmware {
namespace {

// The number in `digits` characters at `at`, or nothing when one of them is not a digit.
std::optional<int> number_at(std::string_view text, std::size_t at, std::size_t digits) {
    // The bounds test comes first, so a short text yields nothing instead of being read past its
    // end.
    if (at + digits > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool char_at(std::string_view text, std::size_t at, char expected) {
    return at < text.size() && text[at] == expected;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (Howard Hinnant's days_from_civil).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    // January and February count as months 13 and 14 of the previous year, which puts a leap day
    // at the end of the shifted year. Month 3 gives day_of_year 0, and month 4 gives (153 + 2) / 5
    // = 31.
    year -= month <= 2 ? 1 : 0;
    // Subtracting 399 makes the division round down for negative years, so each era is a whole
    // 400-year cycle.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto year_of_era = static_cast<unsigned>(year - era * 400);
    const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

bool leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : kDays[month - 1];
}

// A date that is on the calendar and a time that is on the clock. A second of 60 is a leap second, which
// only ever ends a day (UTC inserts it as 23:59:60).
bool exists(const CatalogueTime& time) {
    if (time.month < 1 || time.month > 12) return false;
    if (time.day < 1 || time.day > days_in_month(time.year, time.month)) return false;
    if (time.hour > 23 || time.minute > 59 || time.second > 60) return false;
    return time.second < 60 || (time.hour == 23 && time.minute == 59);
}

}  // namespace

std::optional<CatalogueTime> read_catalogue_time(std::string_view text) {
    auto year = number_at(text, 0, 4);
    auto month = number_at(text, 5, 2);
    auto day = number_at(text, 8, 2);
    auto hour = number_at(text, 11, 2);
    auto minute = number_at(text, 14, 2);
    auto second = number_at(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    if (!char_at(text, 4, '-') || !char_at(text, 7, '-') || !char_at(text, 10, 'T') ||
        !char_at(text, 13, ':') || !char_at(text, 16, ':'))
        return std::nullopt;

    CatalogueTime time{*year, *month, *day, *hour, *minute, *second, 0};
    std::size_t at = 19;
    if (char_at(text, at, '.')) {
        std::size_t digits = 0;
        // The fraction runs up to the first non-digit, and 1 to 9 digits are accepted and scaled
        // to nanoseconds. For example, ".5" reads as 5 and becomes 500000000 after eight
        // multiplications by 10.
        while (at + 1 + digits < text.size() && text[at + 1 + digits] >= '0' && text[at + 1 + digits] <= '9')
            ++digits;
        if (digits == 0 || digits > 9) return std::nullopt;
        time.nanoseconds = static_cast<std::uint32_t>(*number_at(text, at + 1, digits));
        for (std::size_t i = digits; i < 9; ++i) time.nanoseconds *= 10;
        at += 1 + digits;
    }
    // Only a Z zone is accepted and nothing may follow it, so offsets such as +00:00 are refused.
    if (!char_at(text, at, 'Z') || at + 1 != text.size()) return std::nullopt;
    if (!exists(time)) return std::nullopt;
    return time;
}

std::optional<std::int64_t> seconds_since_epoch(const CatalogueTime& time) {
    if (!exists(time)) return std::nullopt;
    std::int64_t days =
        days_from_civil(time.year, static_cast<unsigned>(time.month), static_cast<unsigned>(time.day));
    // The leap second 23:59:60 adds 23*3600 + 59*60 + 60 = 86400, the same count as 00:00:00 of
    // the next day. Nanoseconds are dropped.
    return days * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
}

}  // namespace vkt::firmware
