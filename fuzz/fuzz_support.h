// What every fuzz target shares: the log silenced (a record per input would cost more than the parse), a
// check that stops the run on a broken property, and the input as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/logger.h"

namespace vkt::fuzz {

// A log without sinks: a folder that cannot be created leaves no file, and no console was asked for.
inline void silence_log() {
    core::log::open("/dev/null/vkt-fuzz", core::log::Console::None);
}

// A property the parser promises but broke: libFuzzer keeps the input that led here.
[[noreturn]] inline void broken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vkt::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::vkt::fuzz::broken(#condition, __FILE__, __LINE__))
