// An attribute file as a board reads it back: the default board table, every attribute read in its own text form,
// and the map written out again. What was written, read into a new board, must be written to the same bytes.
#include "fuzz/Input.h"
#include "tests/vexa/attributes/FakeBoard.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string Contents(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char block[4096];
    size_t count;
    while ((count = std::fread(block, 1, sizeof block, file)) > 0)
        text.append(block, count);
    return text;
}

/// Reads `in` into a new board and writes its map; null when the board cannot be built or a file made.
File ReadAndWrite(std::FILE* in)
{
    test::FakeBoard board;
    int32_t status = 0;
    board.Build(status);
    if (status != 0)
        return nullptr;
    std::rewind(in);
    board.map.ReadFromStream(in, status);
    File out(std::tmpfile());
    if (out == nullptr)
        return nullptr;
    status = 0;
    board.map.WriteToStream(out.get(), status);
    std::fflush(out.get());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const File input(std::tmpfile());
    if (input == nullptr)
        return 0;
    std::fwrite(data, 1, size, input.get());
    std::fflush(input.get());
    const File first = ReadAndWrite(input.get());
    if (first == nullptr)
        return 0;
    const File second = ReadAndWrite(first.get());
    if (second == nullptr)
        return 0;
    fuzz::Check(Contents(second.get()) == Contents(first.get()),
                "a written attribute file is written again to the same bytes");
    return 0;
}
