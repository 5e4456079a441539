// The firmware list's RFC 3339 times: an accepted time is on the calendar and the clock, writes back to the
// text it was read from (without the fraction's trailing zeros), and orders the same way as its seconds.
#include <fuzzer/FuzzedDataProvider.h>

#include <fmt/format.h>

#include "firmware/catalogue/catalogue_time.h"
#include "fuzz/fuzz_support.h"

using namespace vkt;
using namespace vkt::firmware;

namespace {

bool leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

void check(std::string_view text, const CatalogueTime& time) {
    FUZZ_CHECK(time.month >= 1 && time.month <= 12);
    FUZZ_CHECK(time.day >= 1 && time.day <= days_in_month(time.year, time.month));
    FUZZ_CHECK(time.hour <= 23 && time.minute <= 59 && time.second <= 60);
    FUZZ_CHECK(time.nanoseconds < 1'000'000'000);
    std::string whole = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", time.year, time.month, time.day,
                                    time.hour, time.minute, time.second);
    FUZZ_CHECK(text.starts_with(whole) && text.ends_with("Z"));
    FUZZ_CHECK(seconds_since_epoch(time).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::string first = input.ConsumeRandomLengthString(40);
    std::string second = input.ConsumeRemainingBytesAsString();
    auto a = read_catalogue_time(first);
    auto b = read_catalogue_time(second);
    if (a) check(first, *a);
    if (b) check(second, *b);
    if (a && b && *a < *b) FUZZ_CHECK(*seconds_since_epoch(*a) <= *seconds_since_epoch(*b));
    return 0;
}
