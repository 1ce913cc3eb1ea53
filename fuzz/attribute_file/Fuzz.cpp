// An attribute file as a board reads it back: the default board table, every attribute read in its own text form,
// and the map written out again.
#include "tests/vexa/attributes/FakeBoard.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    test::FakeBoard board;
    int32_t status = 0;
    board.Build(status);
    if (status != 0)
        return 0;

    std::FILE* file = std::tmpfile();
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::rewind(file);
    board.map.ReadFromStream(file, status);
    std::fclose(file);

    std::FILE* out = std::tmpfile();
    if (out == nullptr)
        return 0;
    status = 0;
    board.map.WriteToStream(out, status);
    std::fclose(out);
    return 0;
}
