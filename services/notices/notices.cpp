/*
 * Fetches the notices document with the bounded download, then keeps only its top-level "notices"
 * array without looking inside it. Download errors and shape errors alike are logged together with
 * the address and returned unchanged.
 */
#include "services/notices/notices.h"

#include <fmt/format.h>

#include "core/expected.h"
#include "core/json_parse.h"
#include "core/logger.h"
#include "services/net/server.h"
#include "services/net/url.h"

namespace vkt::services {
namespace {

constexpr std::string_view kModule = "notices";

std::string not_json(std::string_view parser_message) {
    return fmt::format("the answer isn't JSON: {}", parser_message);
}
std::string no_list() {
    return "the answer has no \"notices\" list";
}

}  // namespace

core::Expected<Json> notices_list(std::string_view document) {
    auto parsed = core::parse_json(document);
    if (!parsed) return std::unexpected(not_json(parsed.error()));
    if (!parsed->is_object()) return std::unexpected(no_list());
    auto notices = parsed->find("notices");
    if (notices == parsed->end() || !notices->is_array()) return std::unexpected(no_list());
    // The array is moved out of the parsed document, which is discarded anyway.
    return std::move(*notices);
}

core::Expected<Json> fetch_notices(const std::optional<std::string>& base_address) {
    // No server is not an error: an empty list is returned and no request is made.
    if (!base_address) return Json::array();
    std::string address = address_with_path(*base_address, "/notices");
    auto document = bounded_download(address, kNoticesTimeLimit, kNoticesByteLimit);
    // A download failure keeps its own text, so the log and the caller see the same message.
    auto notices = document ? notices_list(*document) : std::unexpected(document.error());
    if (!notices) core::log::warn(kModule, "Notices from {}: {}", address, notices.error());
    return notices;
}

}  // namespace vkt::services
