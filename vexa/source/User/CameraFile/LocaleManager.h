// Camera files and attribute files hold their numbers with a decimal point, whatever number locale the host runs
// in: the calling thread reads and writes them in the "C" form while a LocaleManager lives.
#pragma once

#include <cstdint>

#include "platform/ksl/Status.h"
#include "platform/os/NumericLocale.h"
#include "vexa/source/Kernel/StatusRules.h"

/// Switches the calling thread's numeric locale to "C" for its scope, and back at its end; the process's locale, which
/// the host and its other threads share, is never touched. When the locale cannot be had, the status takes the
/// platform's out-of-memory code unless it holds an error already, and nothing is switched.
class [[nodiscard]] LocaleManager
{
public:
    explicit LocaleManager(int32_t& status)
    {
        if (!m_numeric.Held())
            vexa::SetError(status, kKslStatusOutOfMemory);
    }

private:
    os::CNumericLocale m_numeric;
};
