#include "firmware/flash/flash_output_parser.h"

#include <algorithm>

#include "core/text.h"

namespace vkt::firmware {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The run of decimal digits that ends at `end` (spaces before `end` skipped), or nothing. The value is
// capped above 255 so that a long run cannot overflow: such a number is out of range either way.
std::optional<int> number_ending_at(std::string_view line, std::size_t end) {
    while (end > 0 && line[end - 1] == ' ') --end;
    std::size_t start = end;
    while (start > 0 && is_digit(line[start - 1])) --start;
    if (start == end) return std::nullopt;
    int value = 0;
    for (std::size_t i = start; i < end; ++i) value = std::min(value * 10 + (line[i] - '0'), 1000);
    return value;
}

// Whether a progress frame carries text of its own after the frame ("... 45056 bytes failed!"): after the
// last "%" a bare frame holds only its byte count, if anything.
bool carries_more_than_the_frame(std::string_view lower) {
    auto rest = lower.substr(lower.rfind('%') + 1);
    rest = core::trim(rest, " \t");
    if (rest.ends_with("bytes")) rest.remove_suffix(5);
    rest = core::trim(rest, " \t");
    return !std::all_of(rest.begin(), rest.end(), is_digit);
}

}  // namespace

std::optional<int> progress_percent(std::string_view line) {
    for (auto sign = line.find('%'); sign != std::string_view::npos; sign = line.find('%', sign + 1)) {
        auto number = number_ending_at(line, sign);
        if (!number || *number > 255) continue;
        if (*number > 100) return std::nullopt;
        return number;
    }
    return std::nullopt;
}

void FlashOutputParser::parse_line(std::string_view line) {
    std::string lower = core::ascii_lower(line);
    std::string_view text = lower;
    if (text.find("detach") != std::string_view::npos) {
        seen_in_update_mode_ = true;
        enter(FlashStage::Detaching);
    }
    if (text.find("0483:ffff") != std::string_view::npos ||
        text.find("dfu mode device") != std::string_view::npos)
        seen_in_update_mode_ = true;

    if (text.starts_with("download") && text.find('%') != std::string_view::npos) {
        if (!read_progress_frame(line, text)) return;
    } else {
        if (text.size() >= 20 && text.starts_with("copying data from pc")) enter(FlashStage::Writing);
        if (text.size() >= 13 && text.starts_with("download done")) enter(FlashStage::Finishing);
    }

    output_.append(line);
    output_.push_back('\n');
    events_.log(line);
}

bool FlashOutputParser::read_progress_frame(std::string_view line, std::string_view lower) {
    enter(FlashStage::Writing);
    if (auto percent = progress_percent(line); percent && percent != last_percent_) {
        events_.progress(*percent);
        last_percent_ = percent;
    }
    if (lower.starts_with("download done")) enter(FlashStage::Finishing);
    // dfu-util appends its failure to the last frame: that line is the failure's first word, not progress.
    return last_percent_ == 100 || carries_more_than_the_frame(lower);
}

void FlashOutputParser::enter(FlashStage stage) {
    if (stage == stage_) return;
    stage_ = stage;
    events_.stage(stage);
}

}  // namespace vkt::firmware
