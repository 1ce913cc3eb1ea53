#include "tests/vexa/utilities/RecordingServices.h"

#include "platform/util/ByteOrder.h"
#include "platform/util/Export.h"

#include <cstring>
#include <string>

namespace {

pixtest::RecordedCall record{};
int32_t answer = 0;

// Needs at least one word and at most the twelve that the record can hold. Slots past wordCount
// keep their values from an earlier call, so wordCount has to be read along with the words.
template <typename... Words>
int32_t Record(const char* function, Words... words)
{
    record.function = function;
    const uintptr_t all[] = {static_cast<uintptr_t>(words)...};
    record.wordCount = sizeof...(Words);
    for (uint32_t i = 0; i < sizeof...(Words); ++i)
        record.words[i] = all[i];
    ++record.calls;
    return answer;
}

/// The host-environment functions answer through the caller's error record: its code, big-endian, after the status
/// byte. The answer set by the test becomes that code.
void Answer(const char* function, void* errorRecord)
{
    record.sequence += function;
    record.sequence += ' ';
    // Byte 0, the status, is left untouched. An answer of 0x01020304 puts 01 02 03 04 into bytes 1
    // to 4, so the error record must have at least five bytes.
    util::Store(static_cast<uint8_t*>(errorRecord) + 1, answer, util::ByteOrder::big);
}

} // namespace

extern "C" {

QV_EXPORT pixtest::RecordedCall* TestServices_Record()
{
    return &record;
}

QV_EXPORT void TestServices_SetAnswer(int32_t value)
{
    answer = value;
}

QV_EXPORT int32_t Gen_BayerColorDecode(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                                       uintptr_t a6, uintptr_t a7, uintptr_t a8, uintptr_t a9, uint8_t a10,
                                       uintptr_t a11, uintptr_t a12)
{
    // The byte is kept in its own type here and also, widened, as words[9].
    record.byte = a10;
    return Record("Gen_BayerColorDecode", a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12);
}

QV_EXPORT int32_t Gen_CalculateBayerColorLUT(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, double a5,
                                             double a6, double a7)
{
    // Doubles are stored apart because the cast to uintptr_t in Record would cut off their
    // fractions. The word count is therefore 4, not 7.
    record.doubles[0] = a5;
    record.doubles[1] = a6;
    record.doubles[2] = a7;
    return Record("Gen_CalculateBayerColorLUT", a1, a2, a3, a4);
}

QV_EXPORT int32_t Gen_SaveBuffer(const char* fileName, const void* buffer, uint32_t bitDepth, uint32_t formatCode,
                                 uint32_t rowPixels, uint32_t height)
{
    // Assigning to the string copies the name, so it can be checked after the caller's buffer is
    // gone; a null name is not allowed. The buffer, by contrast, is noted by address only, as
    // words[0].
    record.fileName = fileName;
    return Record("Gen_SaveBuffer", reinterpret_cast<uintptr_t>(buffer), bitDepth, formatCode, rowPixels, height);
}

QV_EXPORT int32_t Gen_PlotImage(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6,
                                uintptr_t a7, uintptr_t a8, uintptr_t a9)
{
    return Record("Gen_PlotImage", a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

QV_EXPORT int32_t Gen_PlotImageToDC(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6,
                                    uintptr_t a7, uintptr_t a8, uintptr_t a9)
{
    return Record("Gen_PlotImageToDC", a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

// Gives fixed outputs, a null pixel pointer among them, and skips Record, so function, words and
// calls still describe the previous recorded call.
QV_EXPORT void WB_GetImagePixelPtr(void*, void** pixel, uint32_t, uint32_t, uint32_t, int32_t* border,
                                   uint32_t* rowPixels, uint32_t*, uint32_t*, void* errorRecord)
{
    *pixel = nullptr;
    *border = 3;
    *rowPixels = 648;
    Answer("WB_GetImagePixelPtr", errorRecord);
}

QV_EXPORT void WB_ReconstructImage(void*, uint32_t type, uint32_t width, uint32_t height, int32_t border, uint32_t,
                                   void* errorRecord)
{
    // The border goes through uint32_t first, so -1 is recorded as 0xFFFFFFFF and is not
    // sign-extended to a 64-bit word. Record's result is dropped because the answer travels in the
    // error record.
    Record("WB_ReconstructImage", type, width, height, static_cast<uint32_t>(border));
    Answer("WB_ReconstructImage", errorRecord);
}

QV_EXPORT void WB_ImageBitDepth2(void*, uint32_t, uint32_t*, void* errorRecord)
{
    Answer("WB_ImageBitDepth2", errorRecord);
}

// The functions behind the driver's records of host images: each is noted in the sequence, the marking with its
// argument ("Gen_MarkExternalBuffer 1").
QV_EXPORT int32_t GIP(void*, uint32_t, uint32_t, void** pixel)
{
    // Static, so the pointer handed out stays valid after the return. There is one byte behind it,
    // enough for comparing addresses but not for reading an image.
    static uint8_t pixels[1];
    *pixel = pixels;
    record.sequence += "GIP ";
    return answer;
}

QV_EXPORT int32_t IsImage(const void*)
{
    // The result is 1 whatever answer the test has set, so a failing answer does not also make
    // images unrecognised.
    record.sequence += "IsImage ";
    return 1;
}

QV_EXPORT int32_t Gen_MarkExternalBuffer(const void*, uint32_t mark, uintptr_t*)
{
    record.sequence += "Gen_MarkExternalBuffer " + std::to_string(mark) + " ";
    return answer;
}

QV_EXPORT void WB_DisposeString(void*)
{
    record.sequence += "WB_DisposeString ";
}

} // extern "C"
