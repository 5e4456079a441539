// The pedal's name and build-id fields use the program's UTF-8 rules.
#pragma once

#include "core/utf8.h"

namespace vkt::pedal {

using core::trim_unicode_space;
using core::utf8_cut;
using core::utf8_lossy;

}  // namespace vkt::pedal
