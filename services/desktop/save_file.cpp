#include "services/desktop/save_file.h"

#include <algorithm>
#include <exception>
#include <future>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "core/expected.h"
#include "core/file_write.h"
#include "core/logger.h"
#include "core/utf8.h"

namespace vkt::services {
namespace {

using SaveOutcome = core::Expected<std::optional<std::string>>;

constexpr std::string_view kModule = "files";
constexpr std::string_view kFallbackName = "export";
constexpr std::size_t kLongestExtension = 10;

std::string too_large() {
    return fmt::format("Could not save the file: it is larger than {} MB", kSaveLimitBytes >> 20);
}
std::string could_not_save(std::string_view error) {
    return fmt::format("Could not save the file: {}", error);
}
std::string cannot_spawn_worker(std::string_view error) {
    return fmt::format("OS can't spawn worker thread: {}", error);
}

bool is_control(char32_t code) {
    return code < 32 || (code >= 127 && code <= 159);
}

bool is_refused_in_names(char32_t code) {
    return std::u32string_view(U"\"*/:<>?|").find(code) != std::u32string_view::npos;
}

// Unicode white space (the controls among it are gone already).
bool is_white_space(char32_t code) {
    return code == U' ' || code == 0xA0 || code == 0x1680 || (code >= 0x2000 && code <= 0x200A) ||
           code == 0x2028 || code == 0x2029 || code == 0x202F || code == 0x205F || code == 0x3000;
}

bool is_ascii_alphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The dialog waits for the user for as long as they take, so it must not hold a command executor thread
// that other calls may be queued behind. Errors are the command's texts already.
SaveOutcome ask_for_path(const core::SaveDialogRequest& request, core::Desktop& desktop,
                         core::WorkerPool& pool) {
    auto task = std::make_shared<std::packaged_task<SaveOutcome()>>([&desktop, request] {
        auto chosen = desktop.choose_save_path(request);
        return chosen ? chosen : std::unexpected(could_not_save(chosen.error()));
    });
    auto answer = task->get_future();
    try {
        pool.submit([task] { (*task)(); });
    } catch (const std::system_error& error) {
        return std::unexpected(cannot_spawn_worker(error.what()));
    }
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return std::unexpected(could_not_save("the dialog was stopped before it opened"));
    } catch (const std::exception& error) {
        return std::unexpected(could_not_save(error.what()));
    }
}

}  // namespace

std::string clean_file_name(std::string_view suggested) {
    if (auto last_separator = suggested.find_last_of("/\\"); last_separator != std::string_view::npos)
        suggested.remove_prefix(last_separator + 1);
    std::u32string name;
    for (char32_t code : core::decode_utf8(suggested))
        if (!is_control(code) && !is_refused_in_names(code)) name.push_back(code);
    // Dots and white space are taken off the front together, so that ". . ." leaves nothing rather than " .".
    std::size_t begin = 0;
    while (begin < name.size() && (name[begin] == U'.' || is_white_space(name[begin]))) ++begin;
    std::size_t end = name.size();
    while (end > begin && is_white_space(name[end - 1])) --end;
    if (begin == end) return std::string(kFallbackName);
    return core::encode_utf8(std::u32string_view(name).substr(begin, end - begin));
}

std::vector<std::string> clean_extensions(const std::vector<std::string>& extensions) {
    std::vector<std::string> kept;
    for (std::string_view extension : extensions) {
        extension.remove_prefix(std::min(extension.find_first_not_of('.'), extension.size()));
        bool plain = !extension.empty() && extension.size() <= kLongestExtension &&
                     std::all_of(extension.begin(), extension.end(), is_ascii_alphanumeric);
        if (plain) kept.emplace_back(extension);
    }
    return kept;
}

SaveOutcome save_file(const SaveRequest& request, core::Desktop& desktop, core::WorkerPool& pool) {
    // Checked before the dialog, so that the user is not asked where to put what cannot be saved.
    if (request.contents.size() > kSaveLimitBytes) return std::unexpected(too_large());
    core::SaveDialogRequest dialog{clean_file_name(request.suggested_name), request.filter_name,
                                   clean_extensions(request.extensions)};
    auto chosen = ask_for_path(dialog, desktop, pool);
    if (!chosen || !chosen.value()) return chosen;
    const std::string& path = *chosen.value();
    // Through a temporary file renamed over the old one: a failed or cut-off save leaves the old file whole.
    if (auto saved = core::replace_users_file(path, request.contents); !saved) {
        core::log::error(kModule, "Could not save {}: {}", path, saved.error().reason);
        return std::unexpected(could_not_save(saved.error().reason));
    }
    core::log::info(kModule, "Saved {} ({} bytes)", path, request.contents.size());
    return chosen;
}

}  // namespace vkt::services
