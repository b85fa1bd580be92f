#include "platform/charsetscope.h"

#include <locale.h>

namespace platform {

namespace {

// Made once and kept for the process: a locale that differs from "C" only in
// its character type.
locale_t utf8Locale()
{
    static const locale_t locale = [] {
        locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        return made ? made : ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", locale_t(nullptr));
    }();
    return locale;
}

} // namespace

Utf8CharsetScope::Utf8CharsetScope()
{
    if (const locale_t locale = utf8Locale())
        m_previous = ::uselocale(locale);
}

Utf8CharsetScope::~Utf8CharsetScope()
{
    if (m_previous)
        ::uselocale(static_cast<locale_t>(m_previous));
}

} // namespace platform
