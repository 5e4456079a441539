// The firmware list's times: RFC 3339 in UTC, read strictly as "YYYY-MM-DDTHH:MM:SS", an optional fraction of
// up to 9 digits, and "Z"; the date must be on the calendar and the time on the clock. Anything else counts
// as no time at all.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vkt::firmware {

struct CatalogueTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::uint32_t nanoseconds = 0;  // the fraction, scaled to 9 digits

    // Field by field, in the order above.
    auto operator<=>(const CatalogueTime&) const = default;
};

std::optional<CatalogueTime> read_catalogue_time(std::string_view text);

// Seconds since 1970-01-01T00:00:00Z (the fraction dropped); nothing for a time read_catalogue_time refuses.
std::optional<std::int64_t> seconds_since_epoch(const CatalogueTime& time);

}  // namespace vkt::firmware
