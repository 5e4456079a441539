#include "pedal/hidapi_backend.h"

#include <mutex>

#include <hidapi/hidapi.h>

#include "core/expected.h"
#include "core/utf8.h"

namespace vkt::pedal {
namespace {

// hidapi keeps one error text for the whole library, which hid_init, hid_enumerate, hid_open and
// hid_error(NULL) free and replace, and nothing inside it serialises them: every call into the library,
// and the reading of its error texts, holds this lock. It is not the pedal's connection lock, so a scan
// waits at most for one transfer, never for a whole pedal exchange.
std::mutex& library_mutex() {
    static std::mutex mutex;
    return mutex;
}
using LibraryLock = std::lock_guard<std::mutex>;

std::optional<std::string> utf8(const wchar_t* text) {
    if (!text || !*text) return std::nullopt;
    // hidapi hands wide strings; they are encoded as UTF-8 here so that the C locale cannot mangle them.
    std::string out;
    for (const wchar_t* c = text; *c; ++c) core::append_utf8(out, static_cast<char32_t>(*c));
    return out;
}

// Called with the library lock held: the text is copied before another call can free it.
std::string error_text(hid_device* device) {
    auto text = utf8(hid_error(device));
    return text ? *text : std::string("unknown HID error");
}

class HidapiDevice : public HidDevice {
  public:
    explicit HidapiDevice(hid_device* device) : device_(device) {}
    ~HidapiDevice() override {
        LibraryLock lock(library_mutex());
        hid_close(device_);
    }

    core::Expected<std::size_t> send_feature_report(std::span<const std::uint8_t> report) override {
        LibraryLock lock(library_mutex());
        int sent = hid_send_feature_report(device_, report.data(), report.size());
        if (sent < 0) return std::unexpected(error_text(device_));
        return static_cast<std::size_t>(sent);
    }
    core::Expected<std::size_t> get_feature_report(std::span<std::uint8_t> buffer) override {
        LibraryLock lock(library_mutex());
        int got = hid_get_feature_report(device_, buffer.data(), buffer.size());
        if (got < 0) return std::unexpected(error_text(device_));
        return static_cast<std::size_t>(got);
    }
    core::Expected<std::size_t> read_input_report(std::span<std::uint8_t> buffer, int timeout_ms) override {
        LibraryLock lock(library_mutex());
        int got = hid_read_timeout(device_, buffer.data(), buffer.size(), timeout_ms);
        if (got < 0) return std::unexpected(error_text(device_));
        return static_cast<std::size_t>(got);
    }

  private:
    hid_device* device_;
};

class HidapiContext : public HidContext {
  public:
    std::vector<HidDeviceInfo> enumerate(std::uint16_t vendor_id) override {
        std::vector<HidDeviceInfo> found;
        LibraryLock lock(library_mutex());
        hid_device_info* list = hid_enumerate(vendor_id, 0);
        for (auto* entry = list; entry; entry = entry->next) {
            if (entry->vendor_id != vendor_id) continue;
            found.push_back({entry->vendor_id, entry->product_id, utf8(entry->manufacturer_string),
                             utf8(entry->product_string), utf8(entry->serial_number)});
        }
        hid_free_enumeration(list);
        return found;
    }
    core::Expected<std::unique_ptr<HidDevice>> open(std::uint16_t vendor_id,
                                                    std::uint16_t product_id) override {
        LibraryLock lock(library_mutex());
        hid_device* device = hid_open(vendor_id, product_id, nullptr);
        if (!device) return std::unexpected(error_text(nullptr));
        return std::unique_ptr<HidDevice>(std::make_unique<HidapiDevice>(device));
    }
};

class HidapiBackend : public HidBackend {
  public:
    core::Expected<std::unique_ptr<HidContext>> start() override {
        // hid_init is idempotent and its enumeration reads the device tree afresh on every call, so a
        // started library serves as a fresh context each time; it is never torn down under an open handle.
        LibraryLock lock(library_mutex());
        if (hid_init() != 0) return std::unexpected(error_text(nullptr));
        return std::unique_ptr<HidContext>(std::make_unique<HidapiContext>());
    }
};

}  // namespace

std::vector<std::string> hidapi_device_paths(std::uint16_t vendor_id, std::uint16_t product_id) {
    std::vector<std::string> paths;
    LibraryLock lock(library_mutex());
    hid_device_info* list = hid_enumerate(vendor_id, product_id);
    for (auto* entry = list; entry; entry = entry->next) {
        if (entry->path && entry->vendor_id == vendor_id && entry->product_id == product_id)
            paths.emplace_back(entry->path);
    }
    hid_free_enumeration(list);
    return paths;
}

std::unique_ptr<HidBackend> make_hidapi_backend() {
    return std::make_unique<HidapiBackend>();
}

}  // namespace vkt::pedal
