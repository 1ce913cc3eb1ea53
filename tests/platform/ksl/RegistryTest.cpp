#include "platform/ksl/Registry.h"
#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
                                    "this line is not understood\n"
                                    "key :SOFTWARE :bad%zz\n"
                                    "value :Stray 1 :x%00\n");
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\corvane\\QV-VEXA Configuration\\CurrentVersion", 0, KEY_READ,
                            &key),
              ERROR_SUCCESS)
        << "names are found whatever their case";
    EXPECT_EQ(QueryText(key, "remoteport"), "8000");
    uint32_t word = 0, type = 0, size = sizeof(word);
    ASSERT_EQ(RegQueryValueExA(key, "Word", nullptr, &type, reinterpret_cast<uint8_t*>(&word), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(word, 0xFFFFFFFFu);
    int32_t result = 0;
    EXPECT_EQ(QueryText(key, "Stray", &result), "");
    EXPECT_EQ(result, ERROR_FILE_NOT_FOUND) << "the value of a key that cannot be read goes to no other key";
    RegCloseKey(key);
}

TEST(Registry, AFailedWriteChangesNeitherTheFileNorTheRegistry)
{
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "qvvexak\\Parameters", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, "Name", "old"), ERROR_SUCCESS);
    const std::string before = test::ReadRootFile("registry");

    ksl::SetRegistryWriter([](const std::filesystem::path&, std::string_view) {
        return std::make_error_code(std::errc::no_space_on_device);
    });
    EXPECT_EQ(SetText(key, "Name", "new"), ERROR_WRITE_FAULT);
    EXPECT_EQ(RegDeleteValueA(key, "Name"), ERROR_WRITE_FAULT);
    HKEY sub = 0;
    EXPECT_EQ(RegCreateKeyA(key, "Unwritten", &sub), ERROR_WRITE_FAULT);
    ksl::SetRegistryWriter(nullptr);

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
