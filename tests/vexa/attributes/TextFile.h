// Attribute files for the tests: a temporary stdio file filled with a text, and the text a writer left in one.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace test {

struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

/// A file that holds `text`, positioned at its start.
inline File FileWith(std::string_view text)
{
    File file(std::tmpfile());
    std::fwrite(text.data(), 1, text.size(), file.get());
    std::rewind(file.get());
    return file;
}

/// Everything written to `file` so far.
inline std::string TextOf(FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text.push_back(static_cast<char>(c));
    return text;
}

/// What is left to read in `file`.
inline std::string RestOf(FILE* file)
{
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text.push_back(static_cast<char>(c));
    return text;
}

} // namespace test
