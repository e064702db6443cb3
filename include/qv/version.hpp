// The version of the library.
#pragma once

#include "qv/error.hpp"

namespace qv {

// The version of the library, such as "0.3.0".
QV_API const char* version();

}  // namespace qv
