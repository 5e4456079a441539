// The forms of what the maker's services hand out and the program sends back: share codes ("S-XXXX-XXXX"),
// support codes ("D-XXXX-XXXX") and delete keys. Only texts in these exact forms go into a request, so that
// nothing a caller passes can change which address or header is sent.
#pragma once

#include <string_view>

namespace vkt::services {

// The 31 characters of the codes: no 0, 1, I, L or O.
inline constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

// "S-", four code characters, "-", four code characters.
bool is_share_code(std::string_view text);
// "D-", four code characters, "-", four code characters.
bool is_support_code(std::string_view text);
// A share's delete key: 16 to 128 ASCII letters, digits, "-" or "_".
bool is_share_delete_key(std::string_view text);
// A support upload's delete key, whose form the service chooses: 1 to 1024 visible ASCII characters, so that
// it can travel as a header value and never start another header.
bool is_support_delete_key(std::string_view text);

}  // namespace vkt::services
