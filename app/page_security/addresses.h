// Which addresses the window shows, which it hands to the desktop, and which page may talk to the core. The
// interface is served from its own origin, vkt://app; nothing else ever becomes the main frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vkt::core {

inline constexpr const char* kInterfaceScheme = "vkt";
inline constexpr std::string_view kInterfaceOrigin = "vkt://app";
inline constexpr const char* kEntryPage = "vkt://app/index.html";

namespace webview {

// "scheme://host[:port]" of an http(s) address (scheme and host in lower case), or nothing when it is not
// one or its host holds anything but what a host name or an address literal can hold.
std::optional<std::string> web_origin(std::string_view url);
// Whether the address is on the interface's origin: the only pages the window shows and the bridge answers.
bool is_interface_address(std::string_view uri);
// Addresses that leave the program for the desktop's default application: web and mail addresses.
bool opens_outside(std::string_view uri);

// What the navigation guard does with an address the page asks for.
enum class Navigation {
    Show,         // the main frame goes there
    OpenOutside,  // the desktop's default application opens it; the window stays
    Refuse,       // nothing happens (and it is logged)
};
// `new_window`: the page asked for another window (a target="_blank" link, window.open); the program has one
// window, so only the desktop can open such an address.
Navigation navigation_for(std::string_view uri, bool new_window);

}  // namespace webview
}  // namespace vkt::core
