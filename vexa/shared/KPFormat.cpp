#include "vexa/shared/KPFormat.h"

#include "platform/ksl/Bus.h"
#include "platform/os/Log.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

uint32_t kpAssertFatalHalt = 1;
uint32_t kpAssertWarningHalt = 1;
uint32_t kpAssertNoticeHalt = 0;
uint32_t kpAssertInfoHalt = 0;

namespace {

constexpr uint32_t kPrintBufferSize = 255;

// Where the text goes: characters past the end are counted but dropped.
class Output
{
public:
    Output(char* buffer, uint32_t size) : m_next(buffer), m_end(size == kKPNoLimit ? nullptr : buffer + size) {}

    void Put(char c)
    {
        if (m_end == nullptr || m_next < m_end)
            *m_next++ = c;
        else
            m_overflow = true;
        ++m_count;
    }
    void Put(const char* text)
    {
        while (*text != '\0')
            Put(*text++);
    }
    void Repeat(char c, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            Put(c);
    }

    int32_t Count() const { return m_count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(m_count); }

    int32_t Finish()
    {
        if (m_overflow || (m_end != nullptr && m_next == m_end))
            return -1;
        *m_next = '\0';
        return Count();
    }

private:
    char* m_next;
    char* const m_end;
    bool m_overflow = false;
    uint64_t m_count = 0;
};

struct Spec
{
    bool left = false, plus = false, blank = false, alternate = false, zero = false;
    int32_t width = 0;
    int32_t precision = -1; // none
    char length = 0;
};

void WriteInteger(Output& out, const Spec& spec, uint64_t magnitude, bool negative, bool isSigned, unsigned base,
                  bool upper)
{
    const char* digitsOf = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24];
    int count = 0;
    do {
        digits[count++] = digitsOf[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);

    const char sign = negative ? '-' : spec.plus && isSigned ? '+' : spec.blank && isSigned ? ' ' : '\0';
    const char* prefix = !spec.alternate ? "" : base == 8 ? "0" : base == 16 ? (upper ? "0X" : "0x") : "";
    const int prefixLength = base == 8 && spec.alternate ? 1 : base == 16 && spec.alternate ? 2 : 0;
    const int precisionZeros = spec.precision > count ? spec.precision - count : 0;
    const int content = (sign != '\0' ? 1 : 0) + prefixLength + precisionZeros + count;
    const int padding = spec.width > content ? spec.width - content : 0;
    const bool zeroPad = spec.zero && !spec.left && spec.precision < 0;

    if (!spec.left && !zeroPad)
        out.Repeat(' ', padding);
    if (sign != '\0')
        out.Put(sign);
    out.Put(prefix);
    if (zeroPad)
        out.Repeat('0', padding);
    out.Repeat('0', precisionZeros);
    while (count > 0)
        out.Put(digits[--count]);
    if (spec.left)
        out.Repeat(' ', padding);
}

template <typename Character>
void WriteString(Output& out, const Spec& spec, const Character* text)
{
    int32_t length = 0;
    if (text != nullptr)
        while ((spec.precision < 0 || length < spec.precision) && static_cast<uint8_t>(text[length]) != 0)
            ++length;
    const int32_t padding = spec.width > length ? spec.width - length : 0;
    if (!spec.left)
        out.Repeat(' ', padding);
    for (int32_t i = 0; i < length; ++i)
        out.Put(static_cast<char>(static_cast<uint8_t>(text[i])));
    if (spec.left)
        out.Repeat(' ', padding);
}

// A width or precision from the format, saturated rather than overflowed.
int32_t ReadNumber(const char*& format)
{
    int64_t value = 0;
    while (*format >= '0' && *format <= '9') {
        value = value * 10 + (*format++ - '0');
        if (value > INT32_MAX)
            value = INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

} // namespace

int32_t kpFormatToBuffer(char* buffer, uint32_t size, const char* format, va_list arguments)
{
    Output out(buffer, size);
    va_list args;
    va_copy(args, arguments);
    while (*format != '\0') {
        if (*format != '%') {
            out.Put(*format++);
            continue;
        }
        ++format;
        Spec spec;
        for (;; ++format) {
            if (*format == '-')
                spec.left = true;
            else if (*format == '+')
                spec.plus = true;
            else if (*format == ' ')
                spec.blank = true;
            else if (*format == '#')
                spec.alternate = true;
            else if (*format == '0')
                spec.zero = true;
            else
                break;
        }
        if (*format == '*') {
            ++format;
            const int32_t width = va_arg(args, int32_t);
            // As in C: a negative width from an argument left-justifies.
            spec.left = spec.left || width < 0;
            spec.width = width < 0 ? (width == INT32_MIN ? INT32_MAX : -width) : width;
        } else {
            spec.width = ReadNumber(format);
        }
        if (*format == '.') {
            ++format;
            if (*format == '*') {
                ++format;
                const int32_t precision = va_arg(args, int32_t);
                spec.precision = precision < 0 ? -1 : precision;
            } else {
                spec.precision = ReadNumber(format);
            }
        }
        if (*format == 'h' || *format == 'l' || *format == 'L')
            spec.length = *format++;

        const char conversion = *format;
        if (conversion == '\0')
            break; // a lone "%" at the end prints nothing
        ++format;
        switch (conversion) {
        case '%': out.Put('%'); break;
        case 'd':
        case 'i': {
            const int32_t value = va_arg(args, int32_t);
            const bool negative = value < 0;
            const uint64_t magnitude = negative ? uint64_t(-int64_t{value}) : uint64_t(value);
            WriteInteger(out, spec, magnitude, negative, true, 10, false);
            break;
        }
        case 'u': WriteInteger(out, spec, va_arg(args, uint32_t), false, true, 10, false); break;
        case 'o': WriteInteger(out, spec, va_arg(args, uint32_t), false, false, 8, false); break;
        case 'x': WriteInteger(out, spec, va_arg(args, uint32_t), false, false, 16, false); break;
        case 'X': WriteInteger(out, spec, va_arg(args, uint32_t), false, false, 16, true); break;
        case 'p':
            // A pointer is read as a pointer: its width is the machine's, 32 bits on the target.
            WriteInteger(out, spec, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false, false, 16, false);
            break;
        case 'c': {
            const char c = static_cast<char>(va_arg(args, int));
            const int32_t padding = spec.width > 1 ? spec.width - 1 : 0;
            if (!spec.left)
                out.Repeat(' ', padding);
            out.Put(c);
            if (spec.left)
                out.Repeat(' ', padding);
            break;
        }
        case 's':
            if (spec.length == 'l')
                WriteString(out, spec, va_arg(args, const char16_t*));
            else
                WriteString(out, spec, va_arg(args, const char*));
            break;
        case 'n':
            if (int32_t* where = va_arg(args, int32_t*); where != nullptr)
                *where = out.Count();
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
            if (spec.length == 'L')
                (void)va_arg(args, long double);
            else
                (void)va_arg(args, double);
            out.Put("<<'");
            out.Put(conversion);
            out.Put("' not supported>>");
            break;
        default:
            out.Put("<<invalid conversion specifier '");
            out.Put(conversion);
            out.Put("'>>");
            va_end(args);
            return out.Finish();
        }
    }
    va_end(args);
    return out.Finish();
}

int32_t kpVsnprintf(char* buffer, uint32_t size, const char* format, va_list arguments)
{
    const int32_t result = kpFormatToBuffer(buffer, size, format, arguments);
    if (size != 0 && size != kKPNoLimit) {
        if (result >= 0 && static_cast<uint32_t>(result) < size)
            buffer[result] = '\0';
        else
            buffer[size - 1] = '\0';
    }
    return result;
}

void kpPrintToConsole(const char* text)
{
    if (ksl::InInterruptContext() || text == nullptr)
        return;
    std::printf("%s", text);
    std::fflush(stdout);
}

namespace {

int32_t PrintFormatted(const char* format, va_list arguments)
{
    char text[kPrintBufferSize];
    const int32_t result = kpVsnprintf(text, sizeof(text), format, arguments);
    kpPrintToConsole(text);
    return result;
}

} // namespace

int32_t kpDebugPrintf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int32_t result = PrintFormatted(format, arguments);
    va_end(arguments);
    return result;
}

int32_t kpAssertPrintf(uint32_t level, const char* format, ...)
{
    const uint32_t halt = level <= 10   ? kpAssertFatalHalt
                          : level <= 20 ? kpAssertWarningHalt
                          : level <= 30 ? kpAssertNoticeHalt
                                        : kpAssertInfoHalt;
    va_list arguments;
    va_start(arguments, format);
    const int32_t result = PrintFormatted(format, arguments);
    va_end(arguments);
    if (halt != 0)
        kpHalt();
    return result;
}

void kpHalt()
{
    logMsg("kpHalt: a case that cannot occur was reached; halting\n");
    std::abort();
}
