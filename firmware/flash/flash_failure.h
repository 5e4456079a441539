// The error value of a firmware update: what `flash_firmware` and the checks before it (the update-mode key,
// USB access) answer when they refuse or fail.
#pragma once

#include <string>

#include "core/json.h"

namespace vkt::firmware {

struct FlashFailure {
    std::string code;  // "wrongKey", "noAccess", "writeFailed", ...
    std::string message;
    bool in_update_mode = false;     // the pedal was seen in update mode
    std::string log;                 // the flashing program's output; empty before it ran
    bool reached_finishing = false;  // internal: writing had ended when the run failed
};

// Object `code`, `message`, `inUpdateMode`, `log`, in this order.
inline Json to_json(const FlashFailure& failure) {
    Json json = Json::object();
    json["code"] = failure.code;
    json["message"] = failure.message;
    json["inUpdateMode"] = failure.in_update_mode;
    json["log"] = failure.log;
    return json;
}

}  // namespace vkt::firmware
