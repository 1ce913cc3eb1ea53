// Numbers in the "C" form, with a decimal point, on the calling thread alone, whatever number locale the host has
// chosen: neither the process's locale nor another thread's changes.
#pragma once

namespace os {

/// While it lives, the calling thread reads and writes numbers (strtod, printf and their kin) as the "C" locale does;
/// its other categories stay as they were. Guards nest, and each ends on the thread that made it.
class [[nodiscard]] CNumericLocale
{
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

    /// False when the locale could not be made (memory is short): the thread then keeps its own.
    bool Held() const { return m_own != nullptr; }

private:
    void* m_previous = nullptr;
    void* m_own = nullptr;
};

} // namespace os
