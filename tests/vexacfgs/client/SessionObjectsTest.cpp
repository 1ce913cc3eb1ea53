// What a caller of the session classes sees without a server: attribute lookup by name, typed component access and
// the module's version check.
#include "vexacfgs/source/Driver/LocalVEXAConfigSession.h"
#include "vexacfgs/source/Remote/RemoteSession.h"
#include "vexacfgs/source/Server/ModuleVersion.h"

#include "platform/ksl/Memory.h"
#include "platform/ksl/Registry.h"
#include "platform/os/SymbolTable.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds a readable-by-name attribute for the session's map. The key is given here and again to
// the map's emplace, and the two must agree: the lookups below are judged by the attribute's own
// key.
template <typename Tag>
std::shared_ptr<Attribute> Named(uint32_t key, const char* name)
{
    auto attribute = std::make_shared<TypedAttribute<Tag>>(true);
    attribute->SetKey(key);
    attribute->SetName(SuperKSLString(name));
    return attribute;
}

// The members depend on their order of declaration: status is 0 before the session's constructor
// receives it, and map refers to the attributes inside the session, so what a test adds to map is
// what the session's lookups search.
class SessionObjects : public ::testing::Test
{
protected:
    int status = 0;
    LocalVEXAConfigSession session{"img0", status};
    AttributeMap& map = session.GetAttributes();
};

// Letter case is ignored and the first match wins: GAIN fits both key 2, after its qualifier, and
// key 3, as a whole, and key 2 is returned. XGain is passed over because X is no qualifier.
TEST_F(SessionObjects, ANameMatchesWholeOrAfterAQualifier)
{
    map.emplace(1, Named<AttrU32>(1, "XGain"));
    map.emplace(2, Named<AttrU32>(2, "Camera::Gain"));
    map.emplace(3, Named<AttrU32>(3, "gain"));
    Attribute* found = nullptr;
    ASSERT_EQ(session.GetAttributeFromName("GAIN", found), kCfgOk);
    EXPECT_EQ(found->GetKey(), 2u);
    // All three names end in "ain", but none has a qualifier's end just before it. The pointer
    // still holds the earlier hit, so the null check shows that a failed lookup clears it.
    EXPECT_EQ(session.GetAttributeFromName("ain", found), kCfgErrUnknownAttributeType);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(session.GetAttributeFromName("Camera::Gain", found), kCfgOk);
    EXPECT_EQ(found->GetKey(), 2u);
}

TEST_F(SessionObjects, TypedValuesFollowTheirConversionRules)
{
    auto wide = std::make_shared<TypedAttribute<AttrI64>>(true);
    // The high word is 1 and the low word 2, so a 32-bit read that succeeds with 2 has dropped the
    // high word without an error.
    wide->SetValue(0x0000000100000002);
    wide->SetIsReadable(true);
    wide->SetIsWritable(false);
    uint32_t low = 0;
    EXPECT_EQ(session.GetJXAttributeValue(*wide, VEXAcfgAttrComponentValue, VEXAcfgAttrTypeU32, &low), kCfgOk);
    EXPECT_EQ(low, 2u);
    EXPECT_EQ(session.SetJXAttributeValue(*wide, VEXAcfgAttrComponentValue, VEXAcfgAttrTypeU32, &low),
              kCfgErrNotAccessible);
    // The attribute is readable, so this refusal comes from the type asked for and not from
    // access.
    double number = 0;
    EXPECT_EQ(session.GetJXAttributeValue(*wide, VEXAcfgAttrComponentValue, VEXAcfgAttrTypeF64, &number),
              kCfgErrTypeMismatch);

    // Readability guards the value alone: the same attribute refuses its value and still gives its
    // name.
    auto hidden = std::make_shared<TypedAttribute<AttrU32>>(true);
    hidden->SetIsReadable(false);
    hidden->SetName(SuperKSLString("Hidden"));
    // The call is given no buffer size, so the array has to be large enough for the whole text.
    char name[512] = {};
    EXPECT_EQ(session.GetJXAttributeValue(*hidden, VEXAcfgAttrComponentValue, VEXAcfgAttrTypeU32, &low),
              kCfgErrNotAccessible);
    EXPECT_EQ(session.GetJXAttributeValue(*hidden, VEXAcfgAttrComponentName, VEXAcfgAttrTypeString, name), kCfgOk);
    EXPECT_STREQ(name, "Hidden");
}

TEST_F(SessionObjects, AnEnumerationTakesTheNameOfTheItemWithItsValue)
{
    // The attribute is given no items, so 7 matches none of them: the number changes from 1 to 7
    // and the old name stays.
    auto choice = std::make_shared<TypedAttribute<AttrEnum>>(true);
    choice->SetIsWritable(true);
    VEXAjxEnumItem_struct old{};
    old.value = 1;
    std::strcpy(old.name, "One");
    choice->SetValue(old);
    uint32_t value = 7;
    EXPECT_EQ(session.SetJXAttributeValue(*choice, VEXAcfgAttrComponentValue, VEXAcfgAttrTypeU32, &value), kCfgOk);
    EXPECT_EQ(choice->GetValue().value, 7u);
    EXPECT_STREQ(choice->GetValue().name, "One");
    JXAttributeEnumItemList items;
    // An enumeration without items still answers with success; only an attribute of another kind
    // is refused.
    EXPECT_EQ(session.GetJXAttributeEnumValues(*choice, items), kCfgOk);
    auto number = std::make_shared<TypedAttribute<AttrU32>>(true);
    EXPECT_EQ(session.GetJXAttributeEnumValues(*number, items), kCfgErrIncompatibleAttributeTypes);
}

TEST(ModuleVersion, ARangeIsCheckedAgainstTheModulesOwn)
{
    struct Case
    {
        // The range the caller wants, newest first, then the status passed in and the one expected
        // back.
        uint32_t newest, oldest;
        int32_t before, after;
    };
    // The module's own range is 0x02500000 to 0x0250C001, and overlapping it is enough. A newest
    // below the caller's oldest gives -50000, 0x024FFFFF is one below the module's range and gives
    // -50253, and an oldest of 0x0250C002 is one above it and gives -50252. A positive status is
    // kept on success and replaced on failure; a negative one is left alone.
    for (const Case& c : {Case{0x0250C001, 0x02500000, 0, 0}, Case{0x0300C000, 0x01000000, 0, 0},
                          Case{0x02000000, 0x02100000, 0, -50000}, Case{0x024FFFFF, 0x01000000, 0, -50253},
                          Case{0x0300C000, 0x0250C002, 0, -50252}, Case{0x0250C001, 0x02500000, 5, 5},
                          Case{0x024FFFFF, 0x01000000, 5, -50253}, Case{0x024FFFFF, 0x01000000, -1, -1}}) {
        int32_t status = c.before;
        nVEXACFGS250::compareVersion(c.newest, c.oldest, status, "tool");
        EXPECT_EQ(status, c.after) << std::hex << c.newest << " " << c.oldest;
    }
    int32_t version = 0;
    nVEXACFGS250::getCurrentVersion(version);
    EXPECT_EQ(static_cast<uint32_t>(version), 0x0250C001u);
    nVEXACFGS250::getOldestCompatibleVersion(version);
    EXPECT_EQ(static_cast<uint32_t>(version), 0x02500000u);
}

TEST(ModuleVersion, AFailedCheckSaysWhoWantedWhichRangeLowerEndFirst)
{
    testing::internal::CaptureStdout();
    // The status goes back to 0 before each check that must run, since a negative one from the
    // check before would stop it. Of the four calls only the first two print: the third range
    // fits, and the fourth enters with -1.
    int32_t status = 0;
    nVEXACFGS250::compareVersion(0x02000000, 0x02100000, status, "tool");
    status = 0;
    nVEXACFGS250::compareVersion(0x02400000, 0x01000000, status, nullptr);
    status = 0;
    nVEXACFGS250::compareVersion(0x0250C001, 0x02500000, status, "tool");
    status = -1;
    nVEXACFGS250::compareVersion(0x02000000, 0x02100000, status, "tool");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[vexacfgs] version check failed with status = -50000. Component 'tool' desires the range 2.1.0d0 - "
              "2.0.0d0 however the installed range is 2.5.0d0 - 2.5.0f1\n"
              "[vexacfgs] version check failed with status = -50253. The calling component desires the range 1.0.0d0 "
              "- 2.4.0d0 however the installed range is 2.5.0d0 - 2.5.0f1\n");
}

} // namespace

namespace {

constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\QV-VEXA Configuration";
// The last part is the text stored as CurrentVersion below, so the two have to change together.
constexpr const char* kVersionKey = "SOFTWARE\\Corvane\\QV-VEXA Configuration\\2.5";

// Creates the key when it is absent and opens it otherwise. For texts the size counts the closing
// NUL, so "2.5" is 4 bytes. A failed assertion here leaves only this helper, not the calling test.
void SetValue(const char* path, const char* name, uint32_t type, const void* data, uint32_t size)
{
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, path, &key), ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, static_cast<const uint8_t*>(data), size);
    RegCloseKey(key);
}

/// A driver with two boards or one failed board, whose platform memory runs out right after it told the count.
struct Counts
{
    uint32_t boards = 0;
    uint32_t failed = 0;
    /// How many platform allocations succeed after a count was told; none when negative.
    int64_t allocationsLeft = -1;
};

// The exports are plain functions without a context argument, so they share this one object, which
// the test sets before it enumerates.
Counts& Driver()
{
    static Counts counts;
    return counts;
}

// Called once a count is told, so the failure falls on what is allocated after it. With 0 the next
// allocation fails, with 1 the one after that; a negative number leaves allocation alone.
void RunOutOfMemoryAfterACount()
{
    if (Driver().allocationsLeft >= 0)
        ksl::FailAllocationsAfter(static_cast<uint64_t>(Driver().allocationsLeft));
}

int32_t DeployNothing()
{
    return 0;
}

// Called twice: without an array it tells the count, with one it fills at most the number of
// entries the caller passes in, as 0x100, 0x101 and so on.
int32_t SerialNumbers(uint32_t* serials, uint32_t* count)
{
    if (!serials) {
        *count = Driver().boards;
        RunOutOfMemoryAfterACount();
        return 0;
    }
    for (uint32_t i = 0; i < std::min(*count, Driver().boards); ++i)
        serials[i] = 0x100 + i;
    return 0;
}

// The same two steps with two parallel arrays, one entry in each per failed board, as many as the
// first call told.
int32_t FailedDevices(uint32_t* count, uint32_t* serials, uint32_t* errors)
{
    if (!serials) {
        *count = Driver().failed;
        RunOutOfMemoryAfterACount();
        return 0;
    }
    *count = Driver().failed;
    for (uint32_t i = 0; i < Driver().failed; ++i) {
        serials[i] = 0x200 + i;
        errors[i] = 0xBFF60001;
    }
    return 0;
}

TEST(Enumeration, AShortPhantomSwitchCountsAndArraysForTheDriversCountsMayRunOut)
{
    std::list<os::SymbolRegistration> exports;
    exports.emplace_back("qvvexauDeployInterfaceFiles", os::SymbolAddress(&DeployNothing));
    exports.emplace_back("qvvexauGetSerialNumber", os::SymbolAddress(&SerialNumbers));
    exports.emplace_back("qvvexauGetFailedDeviceInfo", os::SymbolAddress(&FailedDevices));
    int status = 0;
    LocalVEXAConfigSession session("img0", status);
    DeviceList list;

    Driver() = {.boards = 0, .failed = 1};
    ASSERT_EQ(session.Enumerate(list), kCfgOk);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].serialNumber, 0x200u);

    // The switch is the first word of what the value holds, however short it is.
    SetValue(kConfigurationKey, "CurrentVersion", REG_SZ, "2.5", 4);
    SetValue(kVersionKey, "ShowAllPhantomBoards", REG_BINARY, "\x01", 1);
    // With no working and no failed boards, all 13 devices listed come from the switch.
    Driver() = {};
    ASSERT_EQ(session.Enumerate(list), kCfgOk);
    EXPECT_EQ(list.size(), 13u);
    // Removes the switch, so the cases below see only the driver's boards.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kVersionKey);

    // The serial numbers of the boards, then either of the failed boards' two arrays.
    const Counts cases[] = {{.boards = 2, .failed = 0, .allocationsLeft = 0},
                            {.boards = 0, .failed = 1, .allocationsLeft = 0},
                            {.boards = 0, .failed = 1, .allocationsLeft = 1}};
    for (const Counts& counts : cases) {
        Driver() = counts;
        // An expectation that does not end the test, so the line that turns the failures off is
        // reached in each case.
        EXPECT_EQ(session.Enumerate(list), kCfgErrOutOfMemory) << counts.boards << counts.allocationsLeft;
        ksl::StopFailingAllocations();
    }
}

// The first checks add one thing at a time, so each 7750 comes from a different step of the
// lookup.
TEST(RemotePort, ComesFromTheRegistryAsAWordOrATextAndIs7750WhenAnyStepFails)
{
    // From a registry without the server's keys, whatever an earlier test of this process stored.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kVersionKey);
    // The version key goes first, because a key that still has subkeys cannot be deleted.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kConfigurationKey);
    EXPECT_EQ(RemoteSession::GetRemotePort(), 7750u) << "no key";
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kConfigurationKey, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RemoteSession::GetRemotePort(), 7750u) << "no version value";
    SetValue(kConfigurationKey, "CurrentVersion", REG_SZ, "2.5", 4);
    EXPECT_EQ(RemoteSession::GetRemotePort(), 7750u) << "no version key";
    SetValue(kVersionKey, "Other", REG_SZ, "1", 2);
    EXPECT_EQ(RemoteSession::GetRemotePort(), 7750u) << "no port value";

    const uint32_t word = 7751;
    SetValue(kVersionKey, "RemotePort", REG_DWORD, &word, sizeof word);
    EXPECT_EQ(RemoteSession::GetRemotePort(), 7751u);
    SetValue(kVersionKey, "RemotePort", REG_SZ, "8000", 5);
    EXPECT_EQ(RemoteSession::GetRemotePort(), 8000u);
    SetValue(kVersionKey, "RemotePort", REG_BINARY, "\x01\x02", 2);
    EXPECT_EQ(RemoteSession::GetRemotePort(), 7750u) << "another type";
    // Puts a valid port back, so that below 8000 means the version key was found and 7750 that it
    // was not.
    SetValue(kVersionKey, "RemotePort", REG_SZ, "8000", 5);
    // The version's bytes name the subkey whatever type they were stored with, up to a NUL if there is one.
    for (const auto& [type, bytes] : std::vector<std::pair<uint32_t, std::string>>{
             {REG_BINARY, std::string("2.5\0", 4)}, {REG_BINARY, "2.5"}, {REG_NONE, "2.5"}}) {
        SetValue(kConfigurationKey, "CurrentVersion", type, bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(RemoteSession::GetRemotePort(), 8000u) << "a version of type " << type;
    }
    // A version text too long for its 256 bytes is a failed lookup.
    const std::string longVersion(300, 'v');
    // With its NUL the text takes 301 bytes. The port 8000 is still stored under 2.5, so the
    // default can only come from the version lookup.
    SetValue(kConfigurationKey, "CurrentVersion", REG_SZ, longVersion.c_str(),
             static_cast<uint32_t>(longVersion.size() + 1));
    EXPECT_EQ(RemoteSession::GetRemotePort(), 7750u) << "a version too long";
}

} // namespace
