// A locale that writes numbers with a decimal comma (German), for tests that
// show a text does not depend on the locale: built with the C library's own
// localedef in a temporary folder when the machine has not generated it, so
// the test does not depend on which locales are installed.
#pragma once

#include <locale.h>

#include "system/TempFolder.h"

namespace testsupport {

// What a test says when no such locale could be made.
inline constexpr const char* decimalCommaMissing =
    "no decimal-comma locale: localedef and the de_DE definition (Debian package locales) are needed";

// The locale "de_DE.UTF-8", generated into the folder when the system has
// none; (locale_t)0 when it cannot be made. The caller frees it.
locale_t makeDecimalCommaLocale(const TempFolder& folder);

// The decimal-comma locale in force for the calling thread while the scope
// lives (uselocale); the thread's previous locale comes back at the end.
class DecimalCommaScope {
public:
    DecimalCommaScope();
    ~DecimalCommaScope();
    DecimalCommaScope(const DecimalCommaScope&) = delete;
    DecimalCommaScope& operator=(const DecimalCommaScope&) = delete;
    // False when no such locale could be made (nothing changed then).
    bool active() const { return m_locale != static_cast<locale_t>(0); }

private:
    TempFolder m_folder;
    locale_t m_locale;
    locale_t m_previous = static_cast<locale_t>(0);
};

} // namespace testsupport
