/*
 * Checks one channel for an update, then downloads and verifies its package. check_channel
 * downloads the channel's update file within fixed time and size limits and reads it. It returns
 * an AvailableUpdate only when the file's version is newer and the file has an entry for this
 * package kind. download_verified_package then fetches that package, reporting progress and
 * honouring stop requests. It hands the bytes out only after signature_refusal has accepted the
 * key, the signature and any version named in the trusted comment.
 */
#include "app_update/updater.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "app_update/minisign.h"
#include "app_update/update_file.h"
#include "core/expected.h"
#include "core/text.h"
#include "core/version.h"
#include "services/net/server.h"

namespace vkt::app_update {

bool updater_key_configured(std::string_view key_text) {
    auto key = core::trim(key_text);
    // Blank text and the kNoUpdaterKey marker both mean no key; surrounding whitespace is ignored.
    return !key.empty() && key != kNoUpdaterKey;
}

core::Expected<std::optional<AvailableUpdate>> check_channel(const std::string& address,
                                                             std::string_view current_version,
                                                             PackageKind kind) {
    auto body = services::bounded_download(address, kUpdateFileTimeLimit, kMaxUpdateFileBytes);
    if (!body) return std::unexpected(body.error());
    auto file = read_update_file(*body);
    if (!file) return std::unexpected(file.error());
    // A version that is not newer, and a missing entry for this kind, both mean "no update" rather
    // than an error.
    if (!core::is_newer_version(file->version, current_version)) return std::optional<AvailableUpdate>();
    auto platform = file->platforms.find(std::string(platform_key(kind)));
    if (platform == file->platforms.end()) return std::optional<AvailableUpdate>();
    return std::optional<AvailableUpdate>(
        AvailableUpdate{file->version, platform->second.url, platform->second.signature,
                        package_file_name(platform->second.url).value_or("")});
}

std::optional<std::string> signature_refusal(std::string_view public_key_text,
                                             std::string_view signature_text, std::string_view package,
                                             std::string_view offered_version) {
    auto key = read_minisign_public_key(public_key_text);
    if (!key) return key.error();
    auto signature = read_minisign_signature(signature_text);
    if (!signature) return signature.error();
    // The order is key, then signature file, then cryptographic check, so the first of these to
    // fail gives the message.
    if (auto refusal = minisign_refusal(*key, *signature, core::bytes_of(package))) return refusal;
    // Whoever controls an update file must not pair a higher version number with an older signed package: a
    // version named inside the signed comment has to be the one offered.
    for (const auto& named : trusted_comment_versions(signature->trusted_comment))
        if (named != offered_version)
            return fmt::format("the signature is for version {}, not {}", named, offered_version);
    // Reached when the trusted comment names no version at all, or names only the offered one,
    // however many times.
    return std::nullopt;
}

PackageDownload download_verified_package(const AvailableUpdate& update, std::string_view public_key_text,
                                          const DownloadCallbacks& callbacks) {
    PackageDownload outcome;
    // The key is read before any download, so a build without a usable key fails at once without
    // touching the network.
    if (!read_minisign_public_key(public_key_text)) {
        outcome.error = "this build's updater key isn't a minisign public key";
        return outcome;
    }
    // total stays empty when the server announces no length; progress then receives nullopt as the
    // total.
    std::optional<std::uint64_t> total;
    bool stopped = false;
    services::DownloadWatch watch;
    watch.announced_length = [&](std::size_t length) { total = length; };
    watch.go_on = [&](std::size_t received) {
        if (callbacks.progress) callbacks.progress(received, total);
        stopped = callbacks.stop_requested && callbacks.stop_requested();
        return !stopped;
    };
    // Once stopped is true it stays true here, so a stop seen earlier is not lost on a later
    // query.
    watch.stop_wanted = [&] {
        stopped = stopped || (callbacks.stop_requested && callbacks.stop_requested());
        return stopped;
    };
    auto body = services::bounded_download(update.url, kPackageTimeLimit, kMaxPackageBytes, watch);
    // Tested before the download's own result, so a stopped download reports Stopped even when
    // bounded_download also returns an error.
    if (stopped) {
        outcome.result = PackageDownload::Result::Stopped;
        return outcome;
    }
    // A download failure sets only the error and leaves result as it was constructed.
    if (!body) {
        outcome.error = body.error();
        return outcome;
    }
    if (auto refusal = signature_refusal(public_key_text, update.signature, *body, update.version)) {
        outcome.result = PackageDownload::Result::Refused;
        outcome.error = *refusal;
        return outcome;
    }
    outcome.result = PackageDownload::Result::Verified;
    // The bytes move into the package only after the signature and version checks have passed.
    outcome.package = VerifiedPackage{update.version, update.file_name, std::move(*body)};
    return outcome;
}

}  // namespace vkt::app_update
