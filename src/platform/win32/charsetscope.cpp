#include "platform/charsetscope.h"

namespace platform {

// Windows converts entry names by code pages, whatever the locale.
Utf8CharsetScope::Utf8CharsetScope() = default;
Utf8CharsetScope::~Utf8CharsetScope() = default;

} // namespace platform
