// For the targets that read files: a root folder of the target's own for the whole run, and the input put where the
// reader looks for it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace fuzz {

/// Made on the first call, before the platform first reads $QV_ROOT, and removed when the run ends.
class Root
{
public:
    static const std::filesystem::path& Path()
    {
        static Root root;
        return root.m_path;
    }

private:
    Root()
    {
        std::string path = (std::filesystem::temp_directory_path() / "qv-fuzz-XXXXXX").string();
        if (mkdtemp(path.data()) == nullptr || setenv("QV_ROOT", path.c_str(), 1) != 0)
            std::abort();
        m_path = path;
    }
    ~Root()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    std::filesystem::path m_path;
};

/// Replaces the file at `relative` below the root ("disk/c/cams/x.vcf") by the input.
inline void WriteInput(std::string_view relative, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = Root::Path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out.flush())
        std::abort();
}

} // namespace fuzz
