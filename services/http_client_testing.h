// For tests only: makes the HTTP client also trust a certificate made at test time (a loopback HTTPS
// server's), besides the system's trust store. Nothing in the program calls this, and neither the
// environment nor the command line can reach it.
#pragma once

#include <filesystem>

namespace vkt::services::http {

// Adds the PEM certificate at `path` to the trust of every later request. False when it cannot be read.
bool trust_certificate_for_tests(const std::filesystem::path& path);

}  // namespace vkt::services::http
