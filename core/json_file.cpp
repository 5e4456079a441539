#include "core/json_file.h"

#include <cerrno>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "core/file_write.h"
#include "core/json_parse.h"

namespace vkt::core {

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
    auto document = parse_json(text);
    if (!document) return std::nullopt;
    return std::move(*document);
}

Expected<void> write_json_file(const std::filesystem::path& file, const Json& document, int indent) {
    std::error_code error;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (error)
            return std::unexpected(
                fmt::format("could not create {}: {}", file.parent_path().string(), error.message()));
    }
    auto temporary = file;
    temporary += ".tmp";
    // Invalid UTF-8 in a text would make dump() throw; replacing it keeps a stored file readable.
    return replace_file(file, document.dump(indent, ' ', false, Json::error_handler_t::replace), temporary);
}

}  // namespace vkt::core
