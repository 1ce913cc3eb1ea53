// A stand-in for the image-services module that records the last call it was given and answers what the test set.
#pragma once

#include <cstdint>
#include <string>

namespace pixtest {

/// The words of the last call, doubles as they came, and the function's name.
struct RecordedCall
{
    std::string function;
    uintptr_t words[12];
    uint32_t wordCount;
    uint8_t byte;
    double doubles[3];
    std::string fileName;
    int calls;
    /// The host-environment functions called, in order, each name followed by a blank.
    std::string sequence;
};

} // namespace pixtest

extern "C" {
/// The module's record, found by name like its other functions.
using RecordedCallFunction = pixtest::RecordedCall*();
/// Sets what every services function of the module answers from now on.
using SetAnswerFunction = void(int32_t answer);
}
