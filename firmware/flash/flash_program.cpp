/*
 * Runs dfu-util once against the pedal and turns how it ended into nothing on success or a
 * FlashFailure. Each output stream has its own OutputLineSplitter, and both feed one shared
 * FlashOutputParser, which sends events as lines arrive. After the child ends, the splitters are
 * finished so that a last unterminated line still reaches the parser. Only then are the parser's
 * findings read into a FlashRunRecord for classification.
 */
#include "firmware/flash/flash_program.h"

#include <fmt/format.h>

#include "core/child_process.h"
#include "core/expected.h"
#include "core/logger.h"
#include "core/utf8.h"
#include "firmware/flash/flash_classification.h"
#include "firmware/flash/flash_output_lines.h"
#include "firmware/flash/flash_output_parser.h"
#include "firmware/usb/update_mode.h"
#include "pedal/hid_service.h"

namespace vkt::firmware {
namespace {

constexpr const char* kModule = "firmware";

std::string exit_code_text(const std::optional<int>& exit_code) {
    // For the log line: 1 gives "Some(1)", no code gives "None".
    return exit_code ? fmt::format("Some({})", *exit_code) : "None";
}

FlashFailure start_failure(const std::string& error) {
    core::log::error(kModule, "Could not start dfu-util: {}", error);
    return could_not_start(error);
}

}  // namespace

std::string flash_device_selection() {
    // Two vendor:product pairs of four lower-case hex digits each: the pedal with its own product
    // id, then with the update-mode product id.
    return fmt::format("{:04x}:{:04x},{:04x}:{:04x}", pedal::kPedalVendorId, pedal::kPedalProductId,
                       pedal::kPedalVendorId, kUpdateModeProductId);
}

std::vector<std::string> flash_command_line(const std::filesystem::path& program,
                                            const std::filesystem::path& image) {
    return {program.string(), "-d", flash_device_selection(), "-a", "0", "-D", image.string()};
}

std::string limit_text(std::chrono::milliseconds limit) {
    // 120000 ms gives "120s"; 1500 ms gives "1500ms".
    if (limit.count() % 1000 == 0) return fmt::format("{}s", limit.count() / 1000);
    return fmt::format("{}ms", limit.count());
}

std::optional<FlashFailure> run_flash_program(const core::Expected<std::filesystem::path>& program_folder,
                                              const std::filesystem::path& image,
                                              std::chrono::milliseconds limit, const FlashEvents& events,
                                              std::optional<int> image_fd, const char* program) {
    // A failed folder lookup is reported like a failed start, and no child is run.
    if (!program_folder) return start_failure(program_folder.error());
    FlashOutputParser parser(events);
    // Raw bytes are decoded lossily, so invalid UTF-8 never stops the parse.
    auto parse = [&parser](std::string_view raw) { parser.parse_line(core::utf8_lossy(raw)); };
    // One splitter per stream, since a read can end mid-line; a shared splitter would join
    // half-lines from both streams.
    OutputLineSplitter standard_output(parse), standard_error(parse);

    core::ChildOptions options;
    options.time_limit = limit;
    // Output is handled only through on_output; the parser's own copy becomes the log.
    options.keep_output = false;
    if (image_fd) options.inherited_fds.push_back(*image_fd);
    options.on_output = [&](core::OutputStream stream, std::string_view piece) {
        (stream == core::OutputStream::StandardOutput ? standard_output : standard_error).feed(piece);
    };
    // The program is named by its full path: a program of that name elsewhere on PATH is never run.
    auto ended = core::run_child(flash_command_line(program_folder.value() / program, image), options);
    // On a start error there was no output to finish or parse.
    if (ended.start_error) return start_failure(ended.start_error->text);
    standard_output.finish();
    standard_error.finish();

    if (ended.timed_out)
        core::log::warn(kModule, "dfu-util timed out after {}; stopping it", limit_text(limit));

    // Built only after both splitters have finished, so the stage and output include the last
    // line.
    FlashRunRecord run{ended.timed_out, ended.exit_code, parser.output(), parser.seen_in_update_mode(),
                       parser.stage()};
    if (run_succeeded(run)) {
        core::log::info(kModule, "dfu-util finished:\n{}", run.output);
        return std::nullopt;
    }
    auto failure = classify_failed_run(run);
    core::log::error(kModule, "Flashing failed ({}), exit code {}:\n{}", failure.code,
                     exit_code_text(run.exit_code), run.output);
    return failure;
}

}  // namespace vkt::firmware
