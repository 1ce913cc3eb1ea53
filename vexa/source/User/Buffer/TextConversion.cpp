/*
 * Copies text between 8-bit and 16-bit characters through one bounded loop, and answers every
 * error code with one fixed text, widened through a scratch block for 16-bit callers.
 */
#include "vexa/source/User/Buffer/TextConversion.h"

#include "vexa/VexaStatus.h"
#include "vexa/source/Kernel/StatusRules.h"

#include "platform/ksl/Memory.h"

#include <cstring>

namespace {

template <typename To, typename From, typename Convert>
void CopyTerminated(To* destination, uint32_t size, const From* source, Convert convert)
{
    if (destination == nullptr || size == 0)
        return;
    uint32_t copied = 0;
    // The bound keeps one place for the terminator: with size 4 and "abcdef", three characters are
    // copied and the 0 goes to index 3.
    if (source != nullptr)
        for (; copied + 1 < size && source[copied] != 0; ++copied)
            destination[copied] = convert(source[copied]);
    destination[copied] = 0;
}

} // namespace

void UnicodeToMultiByte(char* destination, uint32_t size, const char16_t* source)
{
    CopyTerminated(destination, size, source, [](char16_t c) { return static_cast<char>(c & 0xFF); });
}

void MultiByteToUnicode(char16_t* destination, uint32_t size, const char* source)
{
    // By way of uint8_t, because a signed char holding 0xE9 would otherwise widen to 0xFFE9
    // instead of 0x00E9.
    CopyTerminated(destination, size, source, [](char c) { return static_cast<char16_t>(static_cast<uint8_t>(c)); });
}

void GetErrorTextA(int32_t, char* text, uint32_t size, int32_t, int32_t& status)
{
    if (vexa::Failed(status) || text == nullptr || size == 0)
        return;
    std::strncpy(text, kErrorTextUnavailable, size - 1);
    text[size - 1] = '\0';
}

void GetErrorTextW(int32_t code, char16_t* text, uint32_t size, int32_t language, int32_t& status)
{
    if (vexa::Failed(status) || text == nullptr || size == 0)
        return;
    // One byte per character is enough here, since size counts characters.
    auto* scratch = static_cast<char*>(_memNew(size, kMemAllocNonPaged));
    if (scratch == nullptr)
        return vexa::SetError(status, kErrOutOfMemory);
    GetErrorTextA(code, scratch, size, language, status);
    MultiByteToUnicode(text, size, scratch);
    _memDelete(scratch);
}
