// The update status the interface shows, the record of the last update shown after a restart, and their JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app_update/offer.h"
#include "app_update/update_file.h"
#include "core/json.h"

namespace vkt::app_update {

enum class State {
    Idle,
    Checking,
    UpToDate,
    CheckFailed,
    Available,
    Downloading,
    Ready,
    Refused,
    Failed,
    Manual
};

struct Status {
    State state = State::Idle;
    std::optional<Offer> offer;          // available, downloading, ready, failed, manual
    std::string why;                     // checkFailed, failed, manual
    std::uint64_t done = 0;              // downloading
    std::optional<std::uint64_t> total;  // downloading
    std::string version;                 // refused
    std::optional<std::string> command;  // manual

    static Status idle() { return {}; }
    static Status checking() { return in(State::Checking); }
    static Status up_to_date() { return in(State::UpToDate); }
    static Status check_failed(std::string why);
    static Status available(Offer offer);
    static Status downloading(Offer offer, std::uint64_t done, std::optional<std::uint64_t> total);
    static Status ready(Offer offer);
    static Status refused(std::string version);
    static Status failed(Offer offer, std::string why);
    static Status manual(Offer offer, std::string why, std::optional<std::string> command);

  private:
    static Status in(State state, std::optional<Offer> offer = std::nullopt) {
        Status status;
        status.state = state;
        status.offer = std::move(offer);
        return status;
    }
};

// What the interface shows after a restart: whether the update that was being installed took.
struct AfterUpdate {
    std::string version;
    std::string notes;
    std::vector<VersionNotes> notes_by_version;
    bool installed = false;
};

// `state` and the state's members, in the interface's order.
Json to_json(const Status& status);
Json to_json(const AfterUpdate& after);

}  // namespace vkt::app_update
