#include "platform/os/NumericLocale.h"

#include <locale.h>

namespace os {

CNumericLocale::CNumericLocale()
{
    const locale_t current = uselocale(locale_t{});
    // newlocale consumes the locale it builds on, so it gets a copy of the thread's own; the copy of the global
    // locale stands for a thread that has none of its own.
    const locale_t base = duplocale(current);
    if (base == locale_t{})
        return;
    const locale_t own = newlocale(LC_NUMERIC_MASK, "C", base);
    if (own == locale_t{}) {
        freelocale(base);
        return;
    }
    m_previous = current;
    m_own = own;
    uselocale(own);
}

CNumericLocale::~CNumericLocale()
{
    if (m_own == nullptr)
        return;
    uselocale(static_cast<locale_t>(m_previous));
    freelocale(static_cast<locale_t>(m_own));
}

} // namespace os
