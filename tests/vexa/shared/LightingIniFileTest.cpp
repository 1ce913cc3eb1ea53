#include "vexa/shared/LightingIniFile.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using QVVEXAShared::IniFile;
using namespace std::string_literals;

namespace {

struct Loaded
{
    int32_t status = 0;
    std::string dump; // "[section]{key=value;...}" for every section in order
};

Loaded Load(const std::string& text)
{
    test::WriteRootFile("disk/c/file.ini", text);
    Loaded result;
    IniFile file("/c/file.ini", result.status);
    file.Read(result.status);
    for (uint32_t s = 0; s < file.GetNumSections(); ++s) {
        result.dump += file.GetSectionName(s);
        result.dump += "{";
        for (uint32_t k = 0; k < file.GetNumKeys(s); ++k)
            result.dump += std::string(file.GetKeyName(s, k)) + "=" + file.GetKeyValue(s, k) + ";";
        result.dump += "}";
    }
    return result;
}

} // namespace

TEST(LightingIniFile, ReadsLinesAsTheStoredFilesAreWritten)
{
    const std::string longValue(3000, 'a');
    const struct
    {
        std::string text;
        int32_t status;
        std::string dump;
    } cases[] = {
        {"[A]\nx = 1\n[a]\nX = 2\n", 0, "[A]{x=1;}[a]{X=2;}"},
        {"[KeyStoreEntry]\nSignerPublicKey =\nSignerName = n\n", 0, "[KeyStoreEntry]{SignerPublicKey=;SignerName=n;}"},
        {"[A]\r\nx=1\r\ny=2", 0, "[A]{x=1;y=2;}"},
        {"x=1\n[A]\n", IniFile::kKeyOutsideSection, ""},
        {"[C]\nName = \"\"\nNext = 1\n", 0, "[C]{Name=;Next=1;}"},
        {"[C]\nName = \"My Cam\"\nTab = \t\"x\"\n", 0, "[C]{Name=My Cam;Tab=\t\"x;}"},
        {"[C]\na=b=c\n;comment\n", 0, "[C]{a=b;};comment{}"},
        {"\n  \n=orphan\n[C]\n", 0, "[C]{}"},
        // A line is read whole, so the tail of a long value never becomes a section of its own.
        {"[C]\nBlob = " + longValue + "\nAfter = 1\n", 0, "[C]{Blob=" + longValue + ";After=1;}"},
        // A line ends at a NUL, so that a value holds no text past it that a write would not keep.
        {"[C]\nName = \"img0.vif\"\0\0Type = 2\nNext = 1\n"s, 0, "[C]{Name=img0.vif;Next=1;}"},
    };
    for (const auto& c : cases) {
        const Loaded loaded = Load(c.text);
        EXPECT_EQ(loaded.status, c.status) << c.text;
        EXPECT_EQ(loaded.dump, c.dump) << c.text;
    }
}

TEST(LightingIniFile, LooksUpTheFirstMatchWithoutRegardToCase)
{
    test::WriteRootFile("disk/c/file.ini", "[A]\nx = 1\n[a]\nX = 2\ny = 3\n");
    int32_t status = 0;
    IniFile file("/c/file.ini", status);
    file.Read(status);
    std::string value = "unchanged";
    file.FindKey("[a]", "X", value, status);
    EXPECT_EQ(value, "1");
    file.FindKey("[A]", "y", value, status);
    EXPECT_EQ(value, "3");
    EXPECT_EQ(status, 0);

    file.FindKey("[A]", "missing", value, status);
    EXPECT_EQ(status, IniFile::kNotFound);
    EXPECT_EQ(value, "3");
    file.FindKey("[A]", "x", value, status);
    EXPECT_EQ(value, "3") << "an error already held stops the lookup";
    EXPECT_EQ(IniFile::GetDouble(file, "[a]", "y", 9.5), 3.0);
    EXPECT_EQ(IniFile::GetDouble(file, "[a]", "z", 9.5), 9.5);
}

TEST(LightingIniFile, WritesSectionsKeysAndABlankLineEach)
{
    std::filesystem::create_directories(test::RootPath("disk/c"));
    int32_t status = 0;
    const std::string path = "/c/out.ini";
    IniFile file(path.c_str(), status);
    file.SetValue("[H]", "Version", "10", status);
    file.AddKey("[C]", "Gone", "1", status);
    file.SetValue("[H]", "version", "11", status);
    file.AddKey("[H]", "Version", "12", status);
    file.RemoveKey("[c]", "gone");
    file.AddKey("[E]", "k", "v", status);
    file.RemoveSection("[e]");
    file.SetValue("[C2]", "k", "", status);
    file.Write(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test::ReadRootFile("disk/c/out.ini"), "[H]\nVersion = 11\nVersion = 12\n\n[C2]\nk = \n\n");
}

TEST(LightingIniFile, AFailedWriteKeepsTheOldFile)
{
    test::WriteRootFile("disk/c/out.ini", "[Old]\n");
    // Each would read back as other keys or sections: a header with "=" is a key line outside any section.
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
    } unreadable[] = {
        {"[H]", "Name", "x\n[Other]\nk = 1"},
        {"[H]", "Name", "x\r"},
        {"[A=B::C::D::E]", "Version", "1.00"},
        {"[H\n]", "k", "v"},
        {"[H]", "a=b", "v"},
    };
    for (const auto& c : unreadable) {
        int32_t status = 0;
        IniFile injected("/c/out.ini", status);
        injected.SetValue(c.section, c.key, c.value, status);
        injected.Write(status);
        EXPECT_EQ(status, IniFile::kCannotOpen) << c.section << c.key;
        EXPECT_EQ(test::ReadRootFile("disk/c/out.ini"), "[Old]\n");
    }
    int32_t status = 0;

    std::filesystem::create_directories(test::RootPath("disk/c/folder"));
    status = 0;
    IniFile overFolder("/c/folder", status);
    overFolder.SetValue("[H]", "k", "v", status);
    overFolder.Write(status);
    EXPECT_EQ(status, IniFile::kCannotOpen);
    EXPECT_TRUE(std::filesystem::is_directory(test::RootPath("disk/c/folder")));

    status = 0;
    overFolder.Read(status);
    EXPECT_EQ(status, IniFile::kCannotOpen) << "a directory opens but cannot be read";
    status = 0;
    IniFile missing("/c/missing.ini", status);
    missing.Read(status);
    EXPECT_EQ(status, IniFile::kCannotOpen);

    test::WriteRootFile("outside.ini", "[Outside]\n");
    status = 0;
    IniFile outside("/../outside.ini", status);
    outside.Read(status);
    EXPECT_EQ(status, IniFile::kCannotOpen) << "no path leaves the disk";
    status = 0;
    outside.SetValue("[H]", "k", "v", status);
    outside.Write(status);
    EXPECT_EQ(status, IniFile::kCannotOpen);
    EXPECT_EQ(test::ReadRootFile("outside.ini"), "[Outside]\n");
}
