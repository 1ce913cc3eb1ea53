/*
 * Writes a text to a file, parses it through a ParseContext over a recording model, and returns
 * result, error, recorded calls and printed form together.
 */
#include "tests/vexa/CameraFile/ParseFixture.h"

#include "tests/support/Environment.h"

#include <atomic>
#include <cstdio>

namespace test {

Parsed ParseStream(std::FILE* stream, const ParseOptions& options)
{
    // The context takes over the model, so the log is shared to be readable here afterwards.
    auto log = std::make_shared<RecordingModel::Log>();
    log->refuse = options.refuse;
    int32_t status = 0;
    ParseContext context(status, 6.0, std::make_unique<RecordingModel>(log));
    context.SetHeaderOnly(options.headerOnly);
    Parsed parsed;
    parsed.result = context.Parse(stream, false);
    parsed.error = context.GetErrorText();
    parsed.calls = log->lines;

    std::FILE* out = std::tmpfile();
    context.Print(out);
    std::rewind(out);
    char block[4096];
    size_t count;
    while ((count = std::fread(block, 1, sizeof block, out)) > 0)
        parsed.printed.append(block, count);
    std::fclose(out);
    return parsed;
}

Parsed ParseText(const std::string& text, const ParseOptions& options)
{
    // Atomic because tests parse on several threads at once, and each parse needs a file name of
    // its own.
    static std::atomic<int> counter{0};
    const std::string name = "camera" + std::to_string(++counter) + ".vcf";
    WriteRootFile(name, text);
    std::FILE* stream = std::fopen(RootPath(name).c_str(), "rb");
    Parsed parsed = ParseStream(stream, options);
    std::fclose(stream);
    return parsed;
}

} // namespace test
