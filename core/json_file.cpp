#include "core/json_file.h"

#include <cerrno>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

namespace vkt::core {
namespace {

// The streams leave the reason in errno; a failure without one still needs words.
std::string system_reason(int code) {
    return code != 0 ? std::generic_category().message(code) : std::string("input/output error");
}

}  // namespace

std::optional<Json> read_json_file(const std::filesystem::path& file) {
    std::string text;
    try {
        std::ifstream stream(file, std::ios::binary);
        if (!stream) return std::nullopt;
        text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        if (stream.bad()) return std::nullopt;
    } catch (const std::exception&) {
        // libstdc++ throws out of the stream buffer when a read fails (a folder in the file's place).
        return std::nullopt;
    }
    Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return std::nullopt;
    return document;
}

std::optional<std::string> write_json_file(const std::filesystem::path& file, const Json& document, int indent) {
    std::error_code error;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (error)
            return fmt::format("could not create {}: {}", file.parent_path().string(), error.message());
    }
    auto temporary = file;
    temporary += ".tmp";
    // Invalid UTF-8 in a text would make dump() throw; replacing it keeps a stored file readable.
    std::string text = document.dump(indent, ' ', false, Json::error_handler_t::replace);
    {
        errno = 0;
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (stream) {
            stream << text;
            stream.flush();
        }
        if (!stream) return fmt::format("could not write {}: {}", temporary.string(), system_reason(errno));
    }
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return fmt::format("could not rename {} to {}: {}", temporary.string(), file.filename().string(),
                           error.message());
    }
    return std::nullopt;
}

}  // namespace vkt::core
