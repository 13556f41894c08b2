#include "system/DecimalCommaLocale.h"

#include <cstdlib>

#include "system/TestProcesses.h"

// The C library keeps a small allocation of its locale search path for the
// life of the process; the leak checker is told not to count it.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace testsupport {

locale_t makeDecimalCommaLocale(const TempFolder& folder)
{
    locale_t loc = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    if (loc)
        return loc;
    if (folder.path().empty())
        return static_cast<locale_t>(0);
    const ProgramRun run = runProcess({"localedef", "-i", "de_DE", "-f", "UTF-8", folder.file("de_DE.UTF-8")});
    if (!run.exited || run.exitStatus > 1) // exit 1 is "warnings"
        return static_cast<locale_t>(0);
    setenv("LOCPATH", folder.path().c_str(), 1);
    if (__lsan_disable)
        __lsan_disable();
    loc = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    if (__lsan_enable)
        __lsan_enable();
    unsetenv("LOCPATH");
    return loc;
}

DecimalCommaScope::DecimalCommaScope() : m_locale(makeDecimalCommaLocale(m_folder))
{
    if (active())
        m_previous = uselocale(m_locale);
}

DecimalCommaScope::~DecimalCommaScope()
{
    if (!active())
        return;
    uselocale(m_previous);
    freelocale(m_locale);
}

} // namespace testsupport
