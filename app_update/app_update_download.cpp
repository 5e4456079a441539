// The package download: a task of its own that reports progress as "downloading" and ends in "ready",
// "refused" or "failed", unless cancel stops it first.
#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "app_update/app_update.h"
#include "app_update/app_update_events.h"
#include "app_update/app_update_state.h"
#include "core/logger.h"

namespace vkt::app_update {
namespace {

// The event step used when the server gives no total size.
constexpr std::uint64_t kProgressStepWithoutTotal = 262144;

// About one "downloading" event per percent of the package, or one per 262144 bytes when its size is unknown.
class ProgressPacer {
  public:
    // Due once at least one step has passed since the last reported count, or when the count
    // reaches the known total. A total of 1000000 gives a step of 10000, so counts 5000, 12000 and
    // 1000000 report only at 12000 and 1000000. A total under 200 gives a step of 1.
    bool due(std::uint64_t done, std::optional<std::uint64_t> total) {
        std::uint64_t step = total ? std::max<std::uint64_t>(1, *total / 100) : kProgressStepWithoutTotal;
        if (done - last_ < step && !(total && done == *total)) return false;
        last_ = done;
        return true;
    }

  private:
    std::uint64_t last_ = 0;
};

enum class Ending { Verified, Refused, Failed };

// Ends the task with its last delivery. A verified package is kept and marked ready; a refused or
// failed download is recorded in the statistics and shown. `package` must hold a value when
// `ending` is Verified.
void finish(UpdateContext& app, DownloadTask& task, const Offer& offer, Ending ending,
            const std::string& error, std::optional<VerifiedPackage> package = std::nullopt) {
    task.deliver(
        [&] {
            const auto& running = app.app_update.environment().running_version;
            switch (ending) {
                case Ending::Verified:
                    core::log::info(kModule, "App update: {} downloaded and verified ({} bytes)",
                                    offer.version, package->bytes.size());
                    app.app_update.keep_package(std::move(*package));
                    change_status(app, Status::ready(offer));
                    break;
                case Ending::Refused:
                    core::log::error(kModule, "App update: {} refused, its signature isn't VKT's: {}",
                                     offer.version, error);
                    app.record_result(running, offer.version, "signatureRefused");
                    change_status(app, Status::refused(offer.version));
                    break;
                case Ending::Failed:
                    core::log::warn(kModule, "App update: download of {} failed: {}", offer.version, error);
                    app.record_result(running, offer.version, "downloadFailed");
                    change_status(app, Status::failed(offer, error));
                    break;
            }
        },
        /*last=*/true);
}

// What the task reads before it leaves the caller's thread, so that afterwards it touches the application's
// state only through deliveries, which stop() keeps out once the task is stopped.
struct DownloadJob {
    Offer offer;
    // Copied into the job, and the job by value into the thread, so the thread reads none of these
    // from the shared state.
    std::optional<std::string> server;
    std::optional<PackageKind> kind;
    std::string running_version;
    std::string public_key;
};

void run_download(UpdateContext& app, const std::shared_ptr<DownloadTask>& task, const DownloadJob& job) {
    const auto& offer = job.offer;
    if (!job.server) return finish(app, *task, offer, Ending::Failed, "no VKT server");
    if (!job.kind) return finish(app, *task, offer, Ending::Failed, kNoPackageKind);

    // The channel is read again right before downloading. An offer that the server withdrew or
    // replaced since the check then fails, instead of fetching a package that is no longer
    // offered.
    auto update = check_channel(channel_address(*job.server, offer.channel), job.running_version, *job.kind);
    if (!update) return finish(app, *task, offer, Ending::Failed, update.error());
    if (!*update) return finish(app, *task, offer, Ending::Failed, "the server no longer offers it");
    if ((*update)->version != offer.version)
        return finish(app, *task, offer, Ending::Failed,
                      fmt::format("the server now offers {}", (*update)->version));

    ProgressPacer pacer;
    DownloadCallbacks callbacks;
    callbacks.progress = [&](std::uint64_t done, std::optional<std::uint64_t> total) {
        // Called on the download thread; the pacer thins the events, and each status change goes
        // through a delivery of the task.
        if (pacer.due(done, total))
            task->deliver([&] { change_status(app, Status::downloading(offer, done, total)); });
    };
    // Lets the package download end early once a stop has been asked for, which then comes back as
    // Stopped.
    callbacks.stop_requested = [&] { return task->stop_requested(); };
    auto download = download_verified_package(**update, job.public_key, callbacks);
    switch (download.result) {
        case PackageDownload::Result::Verified:
            return finish(app, *task, offer, Ending::Verified, "", std::move(download.package));
        case PackageDownload::Result::Refused:
            return finish(app, *task, offer, Ending::Refused, download.error);
        case PackageDownload::Result::Failed:
            return finish(app, *task, offer, Ending::Failed, download.error);
        case PackageDownload::Result::Stopped:
            // A stopped download ends without a delivery and without a recorded result.
            return;
    }
}

}  // namespace

core::CommandResult start_download(UpdateContext& app, bool from_failed) {
    auto& state = app.app_update;
    // The start lock keeps two starts from both finding no running task and launching two threads.
    std::lock_guard starting(state.download_start());
    auto status = state.status();
    // A failed download can be restarted only when `from_failed` is true, as for the interface;
    // other starts need Available.
    bool startable = status.state == State::Available || (from_failed && status.state == State::Failed);
    if (!startable || !status.offer) return core::CommandResult::failure("No update to download");
    if (auto running = state.current_download(); running && running->running())
        return core::CommandResult::success();
    // While the program stops, nothing new starts, yet the caller is told success.
    if (state.stopping()) return core::CommandResult::success();

    const auto& environment = state.environment();
    DownloadJob job{*status.offer, app.server.address(), environment.kind ? environment.kind() : std::nullopt,
                    environment.running_version, environment.public_key};
    auto task = std::make_shared<DownloadTask>();
    state.replace_download(task);
    // The status becomes downloading, with no progress known, before the thread exists, so the
    // window sees the start at once.
    change_status(app, Status::downloading(job.offer, 0, std::nullopt));
    try {
        // The lambda copies the task pointer and the job, so the thread keeps both alive; only
        // `app` is shared by reference, so the context must outlive the download.
        state.keep_download_thread(std::thread([&app, task, job] { run_download(app, task, job); }));
    } catch (const std::system_error& error) {
        // If no thread could be made, the task just put in place is taken out again and the offer
        // is shown as failed.
        state.take_download();
        change_status(app, Status::failed(job.offer, error.what()));
        return core::CommandResult::failure(fmt::format("The download could not start: {}", error.what()));
    }
    return core::CommandResult::success();
}

void cancel_download(UpdateContext& app) {
    auto& state = app.app_update;
    auto status = state.status();
    // Cancel acts only on a Downloading status with an offer; otherwise it does nothing.
    if (status.state != State::Downloading || !status.offer) return;
    auto task = state.take_download();
    // A download that delivered its result meanwhile is not undone.
    if (!task || !task->stop()) return;
    // Once the task is stopped, any kept package is dropped, the cancel is recorded and the same
    // offer is shown as available again.
    state.forget_package();
    app.record_result(state.environment().running_version, status.offer->version, "cancelled");
    change_status(app, Status::available(*status.offer));
}

}  // namespace vkt::app_update
