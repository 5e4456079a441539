// What the maker's services send back: a status, a Retry-After value and a body of any bytes. The share
// failure it means, the server's own message, the support reply, the notices list and the diagnostics the
// program would send all come out of it as JSON that can be written; the codes and delete keys are checked
// on any text.
#include <fuzzer/FuzzedDataProvider.h>

#include "core/utf8.h"
#include "fuzz/fuzz_support.h"
#include "services/net/service_exchange.h"
#include "services/notices/notices.h"
#include "services/shares/service_codes.h"
#include "services/shares/share_failure.h"
#include "services/support/support.h"

using namespace vkt;
using namespace vkt::services;

namespace {

void check_retry_after(std::string_view value) {
    auto seconds = retry_after_seconds(value);
    if (!seconds) return;
    std::string digits = std::to_string(*seconds);
    FUZZ_CHECK(value.find(digits.back()) != std::string_view::npos);
}

void check_codes(std::string_view text) {
    if (is_share_code(text) || is_support_code(text)) FUZZ_CHECK(text.size() == 11);
    if (is_share_delete_key(text)) FUZZ_CHECK(text.size() >= 16 && text.size() <= 128);
    if (is_support_delete_key(text))
        FUZZ_CHECK(text.find_first_of("\r\n") == std::string_view::npos && !text.empty() &&
                   text.size() <= 1024);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    long status = input.ConsumeIntegralInRange<long>(-1, 999);
    std::string retry_after_header = input.ConsumeRandomLengthString(32);
    std::string body = input.ConsumeRemainingBytesAsString();

    check_retry_after(retry_after_header);
    check_codes(body);
    auto retry_after = retry_after_seconds(retry_after_header);

    ShareFailure failure = failure_for_status(status, body, retry_after);
    FUZZ_CHECK(failure.retry_after.has_value() == (failure.kind == "rateLimited"));
    (void)share_failure_json(failure).dump();
    if (auto message = server_message(body))
        FUZZ_CHECK(core::decode_utf8(*message).size() <= kServerMessageCharacters);

    for (auto flavour : {ServiceFlavour::Support, ServiceFlavour::Shares}) {
        if (!exchange_rules(flavour).body_as_text) continue;
        ServiceAnswer answer{status, core::utf8_lossy(body), retry_after};
        (void)service_reply_json(answer).dump();
    }

    if (auto notices = notices_list(body)) FUZZ_CHECK(notices->is_array());
    for (const auto& install_id :
         {std::optional<std::string>(), std::optional<std::string>("fuzz-install")}) {
        auto upload = prepared_diagnostics(body, install_id);
        if (!upload) continue;
        FUZZ_CHECK(upload->size() <= kDiagnosticsLimitBytes);
        auto sent = Json::parse(*upload);
        FUZZ_CHECK(sent.is_object() && sent.contains("installId") == install_id.has_value());
    }
    return 0;
}
