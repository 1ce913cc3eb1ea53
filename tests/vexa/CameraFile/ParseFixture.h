// Parses a camera-file text through a ParseContext over a recording model.
#pragma once

#include "tests/vexa/CameraFile/RecordingModel.h"
#include "vexa/source/User/CameraFile/ParseContext.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace test {

struct Parsed
{
    int result = 0;
    std::string error;
    std::vector<std::string> calls;
    std::string printed; // what ParseContext::Print writes afterwards
};

struct ParseOptions
{
    bool headerOnly = false;
    std::set<std::string> refuse;
};

/// Writes `text` to a file of its own below the test's root and parses it.
Parsed ParseText(const std::string& text, const ParseOptions& options = {});
/// Parses what the stream gives.
Parsed ParseStream(std::FILE* stream, const ParseOptions& options = {});

} // namespace test
