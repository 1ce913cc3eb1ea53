// The two writers of INI files, the Wirebench host's calls and the network variables' store, against their own
// readers. Selector bit 0 clear: one entry (a byte with the section's length, one with the key's, the section, the
// key and the value) is put into a file of the controller's disk, which is written and read again: a put that was
// taken reads back as it was, and so does what the file held before. Set: the rest is a file as a user left it, and
// what was read from it is written and reads back the same.
#include "fuzz/Input.h"
#include "fuzz/Root.h"

#include "hosts/wirebench/Ini.h"
#include "platform/util/Text.h"
#include "velnor/source/config/IniFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kPath = "/c/fuzz/put.ini";
constexpr const char* kAgainPath = "/c/fuzz/again.ini";
constexpr const char* kDiskPath = "disk/c/fuzz/put.ini";
constexpr const char* kAgainDiskPath = "disk/c/fuzz/again.ini";
constexpr const char* kSeed = "[S]\nk=1\n";

using Ini = std::unique_ptr<IniObject, void (*)(IniHandle)>;

Ini Read(const char* path)
{
    Ini ini(IniNew(0), &IniDispose);
    fuzz::Check(IniReadFromFile(ini.get(), path) == kIniFileOk, "a file just written reads");
    return ini;
}

std::string Text(std::span<const uint8_t> bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The Wirebench calls take C strings, so each name is what its text holds before a NUL.
void PutIntoTheHostsFile(const std::string& section, const std::string& key, const std::string& value)
{
    fuzz::WriteInput(kDiskPath, reinterpret_cast<const uint8_t*>(kSeed), std::strlen(kSeed));
    bool stored = false;
    {
        Ini ini(IniNew(0), &IniDispose);
        fuzz::Check(IniReadFromFile(ini.get(), kPath) == kIniFileOk, "the seed reads");
        stored = IniPutString(ini.get(), section.c_str(), key.c_str(), value.c_str()) == kIniDone;
        fuzz::Check(IniWriteToFile(ini.get(), kPath) == kIniFileOk, "the file is written");
    }
    const Ini again = Read(kPath);
    const char* text = nullptr;
    if (stored) {
        fuzz::Check(IniGetPointerToString(again.get(), section.c_str(), key.c_str(), &text) == kIniDone,
                    "a stored put reads back");
        fuzz::Check(text == std::string_view(value.c_str()), "a stored put reads back its value");
    }
    // Names match without regard to case.
    if (!stored || !(util::EqualsIgnoringCase(section.c_str(), "S") && util::EqualsIgnoringCase(key.c_str(), "k"))) {
        fuzz::Check(IniGetPointerToString(again.get(), "S", "k", &text) == kIniDone && text == std::string_view("1"),
                    "a put leaves the other items as they were");
    }
}

void SetIntoTheStore(const std::string& section, const std::string& key, const std::string& value)
{
    kz_fwk::IniFile::sections model;
    model["S"]["k"].text = "1";
    model[section][key].text = value;
    // Names are compared as zero-terminated texts, so the entry may have gone into section "S".
    bool writable = true;
    for (const auto& [name, entries] : model)
        for (const auto& [k, v] : entries)
            writable = writable && !kz_fwk::IniFile::WhyNotWritable(name, k, v.text);
    const std::optional<std::string> text = kz_fwk::IniFile::Format(model);
    fuzz::Check(text.has_value() == writable, "the store writes exactly what it does not refuse");
    if (!text)
        return;
    kz_fwk::IniFile::sections read;
    kz_fwk::IniFile::Parse(*text, read, kPath);
    fuzz::Check(read == model, "what the store writes reads back the same");
}

std::string OnDisk(const char* relative)
{
    std::ifstream in(fuzz::Root::Path() / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What was read from a file is written so that it reads back the same, so a second writing is the first.
void ReadAUsersFile(std::span<const uint8_t> file)
{
    fuzz::WriteInput(kDiskPath, file.data(), file.size());
    {
        const Ini first = Read(kPath);
        fuzz::Check(IniWriteToFile(first.get(), kAgainPath) == kIniFileOk, "the file is written");
        const Ini second = Read(kAgainPath);
        fuzz::Check(IniWriteToFile(second.get(), kPath) == kIniFileOk, "the file is written again");
        fuzz::Check(OnDisk(kDiskPath) == OnDisk(kAgainDiskPath), "what the host read and wrote reads back the same");
    }

    kz_fwk::IniFile::sections model;
    kz_fwk::IniFile::Parse(Text(file), model, kPath);
    const std::optional<std::string> text = kz_fwk::IniFile::Format(model);
    fuzz::Check(text.has_value(), "the store writes what it read");
    kz_fwk::IniFile::sections read;
    kz_fwk::IniFile::Parse(*text, read, kPath);
    // A section without keys is not written.
    std::erase_if(model, [](const auto& entry) { return entry.second.empty(); });
    fuzz::Check(read == model, "what the store read and wrote reads back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> input(data, size);
    const uint8_t selector = fuzz::TakeSelector(input);
    if (selector & 1)
        return ReadAUsersFile(input), 0;
    if (input.size() < 2)
        return 0;
    const size_t sectionSize = std::min<size_t>(input[0], input.size() - 2);
    const size_t keySize = std::min<size_t>(input[1], input.size() - 2 - sectionSize);
    input = input.subspan(2);
    const std::string section = Text(input.first(sectionSize));
    const std::string key = Text(input.subspan(sectionSize, keySize));
    const std::string value = Text(input.subspan(sectionSize + keySize));
    PutIntoTheHostsFile(section, key, value);
    SetIntoTheStore(section, key, value);
    return 0;
}
