#include "platform/ksl/Registry.h"
#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string QueryText(HKEY key, const char* name, int32_t* result = nullptr)
{
    char buffer[64] = {};
    uint32_t type = 0, size = sizeof(buffer);
    const int32_t answer = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<uint8_t*>(buffer), &size);
    if (result != nullptr)
        *result = answer;
    return answer == ERROR_SUCCESS && type == REG_SZ ? std::string(buffer) : std::string();
}

int32_t SetText(HKEY key, const char* name, const char* text)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const uint8_t*>(text),
                          static_cast<uint32_t>(std::strlen(text) + 1));
}

int32_t SetWord(HKEY key, const char* name, uint32_t word)
{
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const uint8_t*>(&word), sizeof(word));
}

/// The copies of damaged registry files that the root folder holds, by name.
std::vector<std::string> KeptCopies()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(test::RootPath()))
        if (entry.path().filename().string().starts_with("registry.damaged"))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// Makes a key, which rewrites the registry file.
void RewriteTheFile()
{
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Written", &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace

TEST(Registry, KeepsNestedKeysAndTheirValuesInItsFile)
{
    // The file holds every key the process made: only the first test's keys are alone in it.
    if (test::HandedToAProcessOfItsOwn())
        return;
    HKEY parameters = 0, interfaces = 0;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "qvvexak", &parameters), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyA(parameters, "Parameters\\Interfaces", &interfaces), ERROR_SUCCESS);
    EXPECT_EQ(SetText(interfaces, "0001E240", "img0.vif"), ERROR_SUCCESS);
    EXPECT_EQ(SetWord(parameters, "RemotePort", 7751), ERROR_SUCCESS);
    EXPECT_EQ(SetText(parameters, "", "a b%\\"), ERROR_SUCCESS);
    RegCloseKey(interfaces);
    RegCloseKey(parameters);

    EXPECT_EQ(test::ReadRootFile("registry"), "qv-registry 1\n"
                                              "key :qvvexak\n"
                                              "value : 1 :a%20b%25%5C%00\n"
                                              "value :RemotePort 4 7751\n"
                                              "key :qvvexak :Parameters\n"
                                              "key :qvvexak :Parameters :Interfaces\n"
                                              "value :0001E240 1 :img0.vif%00\n");
    EXPECT_TRUE(KeptCopies().empty()) << "nothing was left out, so nothing is kept";
}

TEST(Registry, ReadsWhatAnEarlierRunLeftInItsFile)
{
    // The registry reads its file once, at its first use in the process.
    if (test::HandedToAProcessOfItsOwn())
        return;
    test::WriteRootFile("registry", "qv-registry 1\n"
                                    "key :SOFTWARE :Corvane :QV-VEXA%20Configuration :CurrentVersion\n"
                                    "value :RemotePort 1 :8000%00\n"
                                    "value :Word 4 4294967295\n"
                                    "value :Negative 4 -1\n"
                                    "value :Trailing 4 12x\n"
                                    "value :TooLarge 4 4294967296\n"
                                    "value :Type 1x :a%00\n"
                                    "this line is not understood\n"
                                    "key :SOFTWARE :bad%zz\n"
                                    "value :Stray 1 :x%00\n");
    testing::internal::CaptureStderr();
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\corvane\\QV-VEXA Configuration\\CurrentVersion", 0, KEY_READ,
                            &key),
              ERROR_SUCCESS)
        << "names are found whatever their case";
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(QueryText(key, "remoteport"), "8000");
    uint32_t word = 0, type = 0, size = sizeof(word);
    ASSERT_EQ(RegQueryValueExA(key, "Word", nullptr, &type, reinterpret_cast<uint8_t*>(&word), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(word, 0xFFFFFFFFu);
    for (const char* unread : {"Negative", "Trailing", "TooLarge", "Type", "Stray"})
        EXPECT_EQ(RegQueryValueExA(key, unread, nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND)
            << unread << ": a number is its digits alone, and the value of a key that cannot be read goes to no other";
    RegCloseKey(key);
    const std::string file = test::RootPath("registry");
    for (const unsigned line : {5, 6, 7, 8, 9, 10, 11})
        EXPECT_NE(
            messages.find("ksl: " + file + ":" + std::to_string(line) + ": the line cannot be read and is left out\n"),
            std::string::npos)
            << messages;
    EXPECT_EQ(messages.find(file + ":4:"), std::string::npos) << messages;
    EXPECT_TRUE(KeptCopies().empty()) << "nothing is copied until the file is rewritten";
}

TEST(Registry, IsReadAndWrittenThroughALinkOutOfTheStateFolderWhichIsNamedAndKept)
{
    // The registry reads its file once, at its first use in the process.
    if (test::HandedToAProcessOfItsOwn())
        return;
    namespace fs = std::filesystem;
    const fs::path file = test::RootPath("registry");
    const fs::path outside = fs::weakly_canonical(test::RootPath()).string() + "-registry-elsewhere";
    {
        std::ofstream(outside) << "qv-registry 1\nkey :Kept\nvalue :Word 4 7\n";
    }
    fs::remove(file);
    fs::create_symlink(outside, file);
    testing::internal::CaptureStderr();
    RewriteTheFile();
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("ksl: the registry " + file.string() + " is a symbolic link out of the state folder, to " +
                            outside.string() + "; the registry is read and written there, and the link is kept\n"),
              std::string::npos)
        << messages;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(fs::read_symlink(file), outside);
    std::ifstream written(outside);
    const std::string text{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, "qv-registry 1\nkey :Kept\nvalue :Word 4 7\nkey :Written\n");
    fs::remove(file);
    fs::remove(outside);
}

TEST(Registry, KeepsAFileWithLinesItLeftOutBeforeItRewritesIt)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    const std::string original = "qv-registry 1\n"
                                 "key :Mine\n"
                                 "value :Name 1 :img0.v%zz\n"
                                 "value :Twice 1 :first%00\n"
                                 "value :twice 1 :second%00\n";
    test::WriteRootFile("registry", original);
    // The copy that an earlier start kept stays as it is.
    test::WriteRootFile("registry.damaged-1", "an earlier copy");

    testing::internal::CaptureStderr();
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Mine", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, "Twice"), "second") << "the later line holds";
    RegCloseKey(key);
    RewriteTheFile();
    const std::string messages = testing::internal::GetCapturedStderr();

    const std::string file = test::RootPath("registry");
    EXPECT_NE(messages.find("ksl: " + file + ":3: the line cannot be read and is left out\n"), std::string::npos)
        << messages;
    EXPECT_NE(messages.find("ksl: " + file + ":5: the key has this value already; this line replaces it\n"),
              std::string::npos)
        << messages;
    EXPECT_NE(messages.find("ksl: the registry " + file + " is damaged (2 lines left out); it is kept as " + file +
                            ".damaged-2 and written anew\n"),
              std::string::npos)
        << messages;
    EXPECT_EQ(KeptCopies(), (std::vector<std::string>{"registry.damaged-1", "registry.damaged-2"}));
    EXPECT_EQ(test::ReadRootFile("registry.damaged-1"), "an earlier copy");
    EXPECT_EQ(test::ReadRootFile("registry.damaged-2"), original);
    EXPECT_EQ(test::ReadRootFile("registry"), "qv-registry 1\n"
                                              "key :Mine\n"
                                              "value :Twice 1 :second%00\n"
                                              "key :Written\n");

    // The file is whole now: later changes keep no further copy.
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Later", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(KeptCopies().size(), 2u);
}

TEST(Registry, AFileThatCannotBeKeptIsNotRewritten)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    // Files of this process cannot grow past the limit: the damaged file is larger, what replaces it smaller.
    constexpr rlim_t kFileSizeLimit = 4096;
    const std::string original =
        "qv-registry 1\nkey :Mine\nvalue :Name 1 :" + std::string(2 * kFileSizeLimit, '%') + "\n";
    test::WriteRootFile("registry", original);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limited{kFileSizeLimit, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    testing::internal::CaptureStderr();
    HKEY key = 0;
    EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Written", &key), ERROR_WRITE_FAULT);
    EXPECT_EQ(SetWord(HKEY_LOCAL_MACHINE, "Word", 1), ERROR_WRITE_FAULT);
    const std::string messages = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);

    const std::string file = test::RootPath("registry");
    const std::string refusal =
        "ksl: the registry " + file + " is damaged (1 line left out) and could not be kept as " + file +
        ".damaged-1: " + std::make_error_code(std::errc::file_too_large).message() + "; it is not written over\n";
    const size_t said = messages.find(refusal);
    EXPECT_NE(said, std::string::npos) << messages;
    EXPECT_EQ(messages.find(refusal, said + 1), std::string::npos) << "said once for both changes\n" << messages;
    EXPECT_EQ(test::ReadRootFile("registry"), original);
    EXPECT_TRUE(KeptCopies().empty()) << "a copy cut short is not left";
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Written", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    // With room again, the next change keeps the file and then rewrites it.
    RewriteTheFile();
    EXPECT_EQ(KeptCopies(), std::vector<std::string>{"registry.damaged-1"});
    EXPECT_EQ(test::ReadRootFile("registry.damaged-1"), original);
    EXPECT_EQ(test::ReadRootFile("registry"), "qv-registry 1\nkey :Mine\nkey :Written\n");
}

using namespace std::string_literals;

namespace {

/// A registry file as a start may find it: whole, cut short where writing stopped, or not as the writer writes one.
struct AsFound
{
    const char* name;
    std::string bytes;
    /// What is reported, each line after "ksl: PATH" (the file's path).
    std::vector<std::string> reports;
    /// What the file holds when it is rewritten, before the key that rewrote it.
    std::string rewritten;
    /// Whether the file as it was is kept beside it.
    bool kept;
    /// What the report of the kept copy says of the file, where it is not how many of the reported lines are lost.
    std::string damage = {};
};

const std::string kWhole = "qv-registry 1\nkey :Mine\nvalue :Kept 1 :yes%00\n";
const std::string kCutShort = ":4: the line is cut short and is left out";

const AsFound kFiles[] = {
    {"Whole", kWhole, {}, kWhole, false},
    // Every line is written with its end: one without it is where the writing stopped, however whole it looks.
    {"CutInAKeyLine", kWhole + "key :SOFTWARE :Co", {kCutShort}, kWhole, true},
    {"CutInAWordValue", kWhole + "value :Port 4 77", {kCutShort}, kWhole, true},
    {"CutInATextValue", kWhole + "value :Name 1 :img0.v", {kCutShort}, kWhole, true},
    {"CutInAnEscape", kWhole + "value :Name 1 :img0.vif%0", {kCutShort}, kWhole, true},
    {"CutBeforeTheData", kWhole + "value :Name 1", {kCutShort}, kWhole, true},
    {"CutAfterACompleteLookingValue", kWhole + "value :Name 1 :img0.vif%00", {kCutShort}, kWhole, true},
    {"CutInTheFirstLine", "qv-regis", {":1: the line is cut short and is left out"}, "qv-registry 1\n", true},
    {"OnlyItsFirstLineWithoutItsEnd",
     "qv-registry 1",
     {":1: the line is cut short and is left out"},
     "qv-registry 1\n",
     true},
    // As an editor saves it: the carriage returns belong to the line ends, and every key and value is read.
    {"WithCrLfLineEnds",
     "qv-registry 1\r\nkey :Mine\r\nvalue :Port 4 7750\r\nkey :Mine :Sub\r\nvalue : 1 :x%00\r\n",
     {},
     "qv-registry 1\nkey :Mine\nvalue :Port 4 7750\nkey :Mine :Sub\nvalue : 1 :x%00\n",
     false},
    // The writer escapes every such byte, so a raw one is damage; the values after a key line left out go to no key.
    {"WithANulInAKeyName",
     "qv-registry 1\nkey :Mine\nkey :Bad\0Name\nvalue :Stray 1 :x%00\nkey :Good\n"s,
     {":3: the line holds the raw control byte \\x00, which the registry writes as %00, and is left out",
      ":4: the line cannot be read and is left out"},
     "qv-registry 1\nkey :Good\nkey :Mine\n",
     true},
    {"WithATabInAValue",
     "qv-registry 1\nkey :Mine\nvalue :Name 1 :a\tb%00\nvalue :Kept 1 :yes%00\n",
     {":3: the line holds the raw control byte \\x09, which the registry writes as %09, and is left out"},
     "qv-registry 1\nkey :Mine\nvalue :Kept 1 :yes%00\n",
     true},
    {"WithACarriageReturnInsideALine",
     "qv-registry 1\nkey :Mine\rkey :Other\nkey :Kept\n",
     {":2: the line holds the raw control byte \\x0D, which the registry writes as %0D, and is left out"},
     "qv-registry 1\nkey :Kept\n",
     true},
    // What it could read is read, and the file is kept whole: it may be no registry at all.
    {"WithoutItsFirstLine",
     "key :Mine\nvalue :Kept 1 :yes%00\n",
     {":1: the file does not begin with \"qv-registry 1\", the registry's first line"},
     "qv-registry 1\nkey :Mine\nvalue :Kept 1 :yes%00\n",
     true,
     "without its first line"},
    {"WithoutItsFirstLineAndCutShort",
     "key :Mine\nvalue :Kept 1 :yes%00\nkey :Co",
     {":1: the file does not begin with \"qv-registry 1\", the registry's first line",
      ":3: the line is cut short and is left out"},
     "qv-registry 1\nkey :Mine\nvalue :Kept 1 :yes%00\n",
     true,
     "without its first line, 1 line left out"},
    // A first line that is no line of keys either is named once, for both.
    {"WithAFirstLineThatCannotBeRead",
     "qv-re:istry 1\nkey :Mine\n",
     {":1: the file does not begin with \"qv-registry 1\", the registry's first line; the line cannot be read and is "
      "left out"},
     "qv-registry 1\nkey :Mine\n",
     true,
     "without its first line, 1 line left out"},
    {"WithAnotherFirstLine",
     "qv-registry 2\nkey :Mine\n",
     {":1: the file does not begin with \"qv-registry 1\", the registry's first line"},
     "qv-registry 1\nkey :Mine\n",
     true},
    // Kept as a file without its first line is, and not in silence.
    {"Empty",
     "",
     {" is empty, without even its first line \"qv-registry 1\"; the registry starts without keys"},
     "qv-registry 1\n",
     true,
     "without its first line"},
};

void PrintTo(const AsFound& found, std::ostream* out)
{
    *out << found.name;
}

class RegistryAsFound : public testing::TestWithParam<AsFound>
{};

} // namespace

TEST_P(RegistryAsFound, IsReadAsFarAsItCanBeAndWhatIsLeftOutReportedAndKept)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    const AsFound& found = GetParam();
    test::WriteRootFile("registry", found.bytes);
    testing::internal::CaptureStderr();
    RewriteTheFile();
    const std::string messages = testing::internal::GetCapturedStderr();

    EXPECT_EQ(test::ReadRootFile("registry"), found.rewritten + "key :Written\n");
    const std::string file = test::RootPath("registry");
    std::string expected;
    for (const std::string& report : found.reports)
        expected += (report.starts_with(":") ? "ksl: " : "ksl: the registry ") + file + report + "\n";
    if (found.kept) {
        const std::string damage =
            !found.damage.empty()
                ? found.damage
                : (found.reports.size() == 1 ? "1 line" : std::to_string(found.reports.size()) + " lines") +
                      " left out";
        expected += "ksl: the registry " + file + " is damaged (" + damage + "); it is kept as " + file +
                    ".damaged-1 and written anew\n";
        EXPECT_EQ(KeptCopies(), std::vector<std::string>{"registry.damaged-1"});
        EXPECT_EQ(test::ReadRootFile("registry.damaged-1"), found.bytes);
    } else {
        EXPECT_TRUE(KeptCopies().empty());
    }
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(test::ReadRootFile("system.log"), expected) << "the reports are the system log's too";
}

INSTANTIATE_TEST_SUITE_P(Registry, RegistryAsFound, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<AsFound>& info) { return std::string(info.param.name); });

namespace {

/// A registry file that is there but cannot be read, as a test can make one.
struct Unreadable
{
    const char* name;
    void (*make)(const std::filesystem::path& file);
    std::errc error;
    /// Root reads every file whatever its permissions.
    bool needsAUser = false;
    /// Where a link out of the state folder leads, which the report names.
    std::filesystem::path (*leadsOut)(const std::filesystem::path& file) = nullptr;
};

/// Beside the state folder, where nothing is.
std::filesystem::path NothingBesideTheRoot(const std::filesystem::path& file)
{
    const std::filesystem::path root = std::filesystem::canonical(file.parent_path());
    return root.parent_path() / (root.filename().string() + "-gone");
}

const Unreadable kUnreadables[] = {
    // Opened, but its reads fail.
    {"AFolder", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
     std::errc::is_a_directory},
    // Not opened at all.
    {"ALinkToItself", [](const std::filesystem::path& file) { std::filesystem::create_symlink(file.filename(), file); },
     std::errc::too_many_symbolic_link_levels},
    // Where the user keeps the registry may come back: the link is not replaced by a file of the registry's own.
    {"ALinkToNothing", [](const std::filesystem::path& file) { std::filesystem::create_symlink("gone", file); },
     std::errc::no_such_file_or_directory},
    {"ALinkToNothingOutOfTheStateFolder",
     [](const std::filesystem::path& file) { std::filesystem::create_symlink(NothingBesideTheRoot(file), file); },
     std::errc::no_such_file_or_directory, false, NothingBesideTheRoot},
    {"AFileWithoutReadPermission",
     [](const std::filesystem::path& file) {
         test::WriteRootFile("registry", "qv-registry 1\nkey :Mine\n");
         std::filesystem::permissions(file, std::filesystem::perms::none);
     },
     std::errc::permission_denied, true},
};

void PrintTo(const Unreadable& unreadable, std::ostream* out)
{
    *out << unreadable.name;
}

/// What the root folder holds, each entry with its kind, its size when it is a file and when it was last written, as
/// far as that shows without opening it or following a link.
std::vector<std::string> RootListing()
{
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test::RootPath())) {
        // The log is no copy of the registry, and takes its report.
        if (entry.path().filename() == "system.log")
            continue;
        const std::filesystem::file_type type = entry.symlink_status().type();
        std::string line = entry.path().filename().string() + " " + std::to_string(static_cast<int>(type));
        if (type == std::filesystem::file_type::regular)
            line += " " + std::to_string(entry.file_size()) + " " +
                    std::to_string(entry.last_write_time().time_since_epoch().count());
        entries.push_back(line);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

class RegistryUnreadable : public testing::TestWithParam<Unreadable>
{};

} // namespace

TEST_P(RegistryUnreadable, IsReportedWithTheSystemsErrorAndNeverWrittenOver)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    const Unreadable& unreadable = GetParam();
    if (unreadable.needsAUser && geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::filesystem::path file = test::RootPath("registry");
    unreadable.make(file);
    const std::vector<std::string> before = RootListing();

    testing::internal::CaptureStderr();
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Mine", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND)
        << "nothing is read from it";
    EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Written", &key), ERROR_WRITE_FAULT);
    EXPECT_EQ(SetWord(HKEY_LOCAL_MACHINE, "Word", 1), ERROR_WRITE_FAULT);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Written", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    const std::string messages = testing::internal::GetCapturedStderr();

    const std::string out = unreadable.leadsOut ? "it is a symbolic link out of the state folder, to " +
                                                      unreadable.leadsOut(file).string() + ": "
                                                : "";
    EXPECT_EQ(messages, "ksl: the registry " + file.string() + " cannot be read: " + out +
                            std::make_error_code(unreadable.error).message() +
                            "; it is left as it is, and every change to the registry fails\n");
    EXPECT_EQ(RootListing(), before) << "no copy, no side file, and the file as it was";
}

INSTANTIATE_TEST_SUITE_P(Registry, RegistryUnreadable, testing::ValuesIn(kUnreadables),
                         [](const testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.name); });

TEST(Registry, AFailedWriteChangesNeitherTheFileNorTheRegistry)
{
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "qvvexak\\Parameters", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, "Name", "old"), ERROR_SUCCESS);
    const std::string before = test::ReadRootFile("registry");

    ksl::SetRegistryWriter([](const std::filesystem::path&, std::string_view) {
        return std::make_error_code(std::errc::no_space_on_device);
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(SetText(key, "Name", "new"), ERROR_WRITE_FAULT);
    EXPECT_EQ(RegDeleteValueA(key, "Name"), ERROR_WRITE_FAULT);
    HKEY sub = 0;
    EXPECT_EQ(RegCreateKeyA(key, "Unwritten", &sub), ERROR_WRITE_FAULT);
    const std::string messages = testing::internal::GetCapturedStderr();
    ksl::SetRegistryWriter(nullptr);
    EXPECT_EQ(messages, "ksl: the registry " + test::RootPath("registry") + " could not be written: " +
                            std::make_error_code(std::errc::no_space_on_device).message() + "\n")
        << "the same cause is said once";

    EXPECT_EQ(QueryText(key, "Name"), "old");
    EXPECT_EQ(RegOpenKeyExA(key, "Unwritten", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(test::ReadRootFile("registry"), before);
    RegCloseKey(key);
}

TEST(Registry, AnswersLikeTheRegistryItEmulates)
{
    HKEY key = 0, sub = 0;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "\\qvvexak\\Parameters\\", &key), ERROR_SUCCESS);
    int32_t result = 0;
    EXPECT_EQ(QueryText(key, "missing", &result), "");
    EXPECT_EQ(result, ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(SetText(key, "File", "img12.vif"), ERROR_SUCCESS);
    char small[5] = {};
    uint32_t size = sizeof(small);
    EXPECT_EQ(RegQueryValueExA(key, "File", nullptr, nullptr, reinterpret_cast<uint8_t*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u) << "the size it needs, with the NUL";
    EXPECT_EQ(RegSetValueExA(key, "Word", 0, REG_DWORD, reinterpret_cast<const uint8_t*>("ab"), 2),
              ERROR_INVALID_PARAMETER);

    ASSERT_EQ(RegCreateKeyA(key, "Interfaces\\Deeper", &sub), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(key, "Interfaces"), ERROR_ACCESS_DENIED) << "it has a sub-key";
    EXPECT_EQ(RegDeleteKeyA(key, "Interfaces\\Deeper"), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(sub, "anything", &result), "");
    EXPECT_EQ(result, ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyA(key, "Interfaces"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(key, "Interfaces"), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(RegCloseKey(sub), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(sub), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, "File", &result), "");
    EXPECT_EQ(result, ERROR_INVALID_HANDLE);
}
