#include "services/desktop/openers.h"

#include <exception>
#include <system_error>

#include <fmt/format.h>

#include "core/expected.h"
#include "core/logger.h"
#include "core/paths.h"

namespace vkt::services {
namespace {

// The openers record under the connection service's target, where readers of the log look for them.
constexpr std::string_view kModule = "hid_service";

std::string could_not_resolve_log_dir(std::string_view error) {
    return fmt::format("Could not resolve log dir: {}", error);
}
std::string could_not_create_log_folder(const std::filesystem::path& folder, std::string_view error) {
    return fmt::format("Could not create the log folder {}: {}", folder.string(), error);
}
std::string could_not_open_log_folder(const std::filesystem::path& folder, std::string_view error) {
    return fmt::format("Could not open the log folder {}: {}", folder.string(), error);
}
std::string could_not_find_notices(std::string_view error) {
    return fmt::format("Could not find the licence notices: {}", error);
}
std::string notices_missing(const std::filesystem::path& file) {
    return fmt::format("The licence notices are missing: {}", file.string());
}
std::string could_not_open_notices(const std::filesystem::path& file, std::string_view error) {
    return fmt::format("Could not open the licence notices {}: {}", file.string(), error);
}

// The RFC 3986 unreserved characters; file_uri keeps these and '/' as they are and escapes every
// other byte.
bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

core::Expected<std::filesystem::path> resolve_log_dir() {
    // Without a home folder the log folder falls back to the temporary folder, whose check may throw.
    try {
        // Any std::exception from core::log_dir becomes the error text instead of escaping the
        // command.
        return core::log_dir();
    } catch (const std::exception& error) {
        return std::unexpected(error.what());
    }
}

// read_symlink resolves the program's real path, e.g. /opt/vkt/bin/vkt gives /opt/vkt/bin; when
// `self` cannot be read as a link, its error message is returned.
core::Expected<std::filesystem::path> resource_dir(const std::filesystem::path& self) {
    std::error_code error;
    auto program = std::filesystem::read_symlink(self, error);
    if (error) return std::unexpected(error.message());
    return program.parent_path();
}

std::string file_uri(const std::filesystem::path& path) {
    std::string uri = "file://";
    // Works byte by byte on the narrow string, so a multi-byte character gives one escape per
    // byte: a space gives "%20", and "é" (bytes C3 A9) gives "%C3%A9".
    for (unsigned char c : path.string()) {
        if (is_unreserved(c) || c == '/')
            uri += static_cast<char>(c);
        else
            uri += fmt::format("%{:02X}", c);
    }
    return uri;
}

core::Expected<bool> open_system_log_folder(core::Desktop& desktop,
                                            const core::Expected<std::filesystem::path>& log_folder) {
    if (!log_folder) return std::unexpected(could_not_resolve_log_dir(log_folder.error()));
    const auto& folder = log_folder.value();
    std::error_code error;
    // create_directories reports no error when the folder already exists, so only a real failure
    // stops the open.
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected(could_not_create_log_folder(folder, error.message()));
    core::log::info(kModule, "Opening the log folder {}", folder.string());
    if (auto opened = desktop.open_with_default_app(file_uri(folder)); !opened) {
        auto message = could_not_open_log_folder(folder, opened.error());
        core::log::error(kModule, "{}", message);
        return std::unexpected(message);
    }
    return true;
}

core::Expected<bool> open_third_party_notices(core::Desktop& desktop,
                                              const core::Expected<std::filesystem::path>& resources) {
    if (!resources) return std::unexpected(could_not_find_notices(resources.error()));
    auto file = resources.value() / kNoticesFile;
    std::error_code error;
    // The error_code form does not throw; when the check itself fails it returns false, which is
    // reported as missing too.
    if (!std::filesystem::exists(file, error)) return std::unexpected(notices_missing(file));
    core::log::info(kModule, "Opening the licence notices {}", file.string());
    if (auto opened = desktop.open_with_default_app(file_uri(file)); !opened) {
        auto message = could_not_open_notices(file, opened.error());
        core::log::error(kModule, "{}", message);
        return std::unexpected(message);
    }
    return true;
}

}  // namespace vkt::services
