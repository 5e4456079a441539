// Notices from the maker: one small JSON document at "/notices" under the server's base address, fetched on
// request. Only its outer shape is checked here; the interface judges each notice.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "core/json.h"

namespace vkt::services {

inline constexpr std::chrono::seconds kNoticesTimeLimit{10};
inline constexpr std::size_t kNoticesByteLimit = 262144;

// The document's `notices` array as it came. Errors: "the answer isn't JSON: {parser message}", "the answer
// has no \"notices\" list".
core::Expected<Json> notices_list(std::string_view document);

// The notices of the server at `base_address`; an empty list when there is no server. Failures (the bounded
// download's messages and those of notices_list) are logged as warnings and returned.
core::Expected<Json> fetch_notices(const std::optional<std::string>& base_address);

}  // namespace vkt::services
