/*
 * Builds each Status through one factory per state, setting only that state's members. Turns a
 * Status or an AfterUpdate into the JSON the interface reads. The status JSON carries state plus
 * the members of that state alone, while the after-update JSON always carries all four keys.
 */
#include "app_update/app_update_status.h"

namespace vkt::app_update {
namespace {

// Names are the interface's camelCase ones, and a value outside the enum falls back to idle.
const char* state_name(State state) {
    switch (state) {
        case State::Idle:
            return "idle";
        case State::Checking:
            return "checking";
        case State::UpToDate:
            return "upToDate";
        case State::CheckFailed:
            return "checkFailed";
        case State::Available:
            return "available";
        case State::Downloading:
            return "downloading";
        case State::Ready:
            return "ready";
        case State::Refused:
            return "refused";
        case State::Failed:
            return "failed";
        case State::Manual:
            return "manual";
    }
    return "idle";
}

}  // namespace

Status Status::check_failed(std::string why) {
    Status status = in(State::CheckFailed);
    status.why = std::move(why);
    return status;
}

Status Status::available(Offer offer) {
    return in(State::Available, std::move(offer));
}

// total stays empty when the size is not known and is then sent as null. For example, 512 bytes of
// unknown size gives done 512 and total null.
Status Status::downloading(Offer offer, std::uint64_t done, std::optional<std::uint64_t> total) {
    Status status = in(State::Downloading, std::move(offer));
    status.done = done;
    status.total = total;
    return status;
}

Status Status::ready(Offer offer) {
    return in(State::Ready, std::move(offer));
}

Status Status::refused(std::string version) {
    Status status = in(State::Refused);
    status.version = std::move(version);
    return status;
}

Status Status::failed(Offer offer, std::string why) {
    Status status = in(State::Failed, std::move(offer));
    status.why = std::move(why);
    return status;
}

Status Status::manual(Offer offer, std::string why, std::optional<std::string> command) {
    Status status = in(State::Manual, std::move(offer));
    status.why = std::move(why);
    status.command = std::move(command);
    return status;
}

// Every state with an offer dereferences it without a check, so a Status must carry an offer in
// those states, as available, downloading, ready, failed and manual always give it.
Json to_json(const Status& status) {
    Json json{{"state", state_name(status.state)}};
    switch (status.state) {
        case State::Idle:
        case State::Checking:
        case State::UpToDate:
            break;
        case State::CheckFailed:
            json["why"] = status.why;
            break;
        case State::Available:
        case State::Ready:
            json["offer"] = to_json(*status.offer);
            break;
        case State::Downloading:
            json["offer"] = to_json(*status.offer);
            json["done"] = status.done;
            json["total"] = status.total ? Json(*status.total) : Json(nullptr);
            break;
        case State::Refused:
            json["version"] = status.version;
            break;
        case State::Failed:
            json["offer"] = to_json(*status.offer);
            json["why"] = status.why;
            break;
        case State::Manual:
            json["offer"] = to_json(*status.offer);
            json["why"] = status.why;
            // A manual status without a command, as an AppImage gets, sends null.
            json["command"] = status.command ? Json(*status.command) : Json(nullptr);
            break;
    }
    return json;
}

Json to_json(const AfterUpdate& after) {
    // notesByVersion is always written here, empty or not, unlike in the pending file.
    return Json{{"version", after.version},
                {"notes", after.notes},
                {"notesByVersion", to_json(after.notes_by_version)},
                {"installed", after.installed}};
}

}  // namespace vkt::app_update
