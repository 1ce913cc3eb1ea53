// The settings of processes, projects, serial ports and connections, and what their copies take and leave.
#include "ModelFixture.h"

#include "qv/bxl/OperationExceptions.h"
#include "qv/rovova/config/tqs/PropertyAccess.h"
#include "tests/rovova/config/tqs/FakeObject.h"

#include <bit>
#include <limits>

using namespace qv::tagger::config::tqs;

namespace {

using SettingsTest = test::ModelTest;

// These property ids let the tests go past the model's accessors: they can store values that the
// setters would not write, and see what the setters really stored.
constexpr uint32_t kProcessEnabled = 0x5AC0000F;
constexpr uint32_t kProcessFlag16 = 0x5AC00016;
constexpr uint32_t kProjectEnabled = 0x5AC0000C;
constexpr uint32_t kProjectProcesses = 0xEEC0000B;
constexpr uint32_t kCredentials0F = 0xE2C0000F;
constexpr uint32_t kConnectionURL06 = 0xB8C00006;
constexpr uint32_t kConnectionURL07 = 0xB8C00007;
// The three texts of a process's first triple and of a project's triple, in field order.
constexpr uint32_t kProcessTriple1[] = {0xB8C0000B, 0xB8C00012, 0xB8C0000C};
// The middle text has the highest id, so the ids run 07, 11, 08; sorting them would swap the
// second and third fields.
constexpr uint32_t kProjectTriple[] = {0xB8C00007, 0xB8C00011, 0xB8C00008};
constexpr uint32_t kCredentials12 = 0xE2C00012;
constexpr uint32_t kPortFlag0E = 0x5AC0000E;
constexpr uint32_t kPortNumber18 = 0x58C00018;

// Reads in two steps: a call with no buffer only fills in the size, and a second call with a
// buffer of that size fetches the bytes. A blob of size 0 gives an empty vector.
std::vector<uint8_t> BlobBytes(const Object& object, uint32_t property)
{
    const ItqsBlobPtr blob = GetBlob(object.getInterface(), property);
    uint32_t size = 0;
    blob->GetBytes(0, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    blob->GetBytes(size, bytes.data(), &size);
    return bytes;
}

// Changes the blob in place. Nothing is written back to the property afterwards, so this relies on
// the blob from GetBlob being the object's own data.
void SetBlobBytes(const Object& object, uint32_t property, const std::vector<uint8_t>& bytes)
{
    GetBlob(object.getInterface(), property)->SetBytes(uint32_t(bytes.size()), bytes.data());
}

} // namespace

TEST_F(SettingsTest, TriplesReadTheirPropertiesInFieldOrder)
{
    Process process(configuration);
    // Written by raw id and not through setTriple1, since a setter and getter with the same wrong
    // order would agree with each other and hide the mistake.
    SetString(process.getInterface(), kProcessTriple1[0], u"first");
    SetString(process.getInterface(), kProcessTriple1[1], u"second");
    SetString(process.getInterface(), kProcessTriple1[2], u"third");
    const StringTriple triple = process.getTriple1();
    EXPECT_EQ(triple.first, u"first");
    EXPECT_EQ(triple.second, u"second") << "the middle field comes from the highest id";
    EXPECT_EQ(triple.third, u"third");

    Project project(configuration);
    // The opposite direction: the setter writes and the raw ids read back.
    project.setTriple({u"x", u"y", u"z"});
    EXPECT_EQ(GetString(project.getInterface(), kProjectTriple[1]), u"y");
    EXPECT_EQ(GetString(project.getInterface(), kProjectTriple[2]), u"z");
}

TEST_F(SettingsTest, AProcessCopyTakesEverySettingButFlag16)
{
    Process source(configuration);
    source.setName(u"Line");
    source.setEnabled(true);
    source.setFlag10(true);
    source.setFlag16(true);
    source.setTriple1({u"a", u"b", u"c"});
    source.setTriple2({u"d", u"e", u"f"});
    // Three times the smallest positive double, whose bit pattern is simply 3. Any rounding or
    // flushing to zero on the way through the store would change it.
    const double real = std::numeric_limits<double>::denorm_min() * 3;
    source.setReal17(real);
    source.setServerKind(u"SarvoRTServer");
    // Above the signed 32-bit range: read as a signed number it would be -2, so this shows that
    // the value stays unsigned.
    source.setNumber0D(0xFFFFFFFE);
    source.setString0E(u"only copied");
    source.addChild(folder(u"Area"));

    const Process copy(Object::copy(source, configuration));
    EXPECT_EQ(copy.getType(), Object::k_Process);
    EXPECT_EQ(copy.getName(), u"Line");
    EXPECT_TRUE(copy.isEnabled());
    EXPECT_TRUE(copy.getFlag10());
    EXPECT_FALSE(copy.getFlag16()) << "a new object's value";
    // The raw value is read as well, because isEnabled below shows that a flag can read as false
    // while the store holds something other than 0.
    EXPECT_EQ(GetI32(copy.getInterface(), kProcessFlag16), 0);
    EXPECT_EQ(copy.getTriple1().second, u"b");
    EXPECT_EQ(copy.getTriple2().third, u"f");
    // Compares the 64 bits, which is stricter than comparing numbers: 0.0 and -0.0, for instance,
    // are equal as numbers but not as bits.
    EXPECT_EQ(std::bit_cast<uint64_t>(copy.getReal17()), std::bit_cast<uint64_t>(real));
    EXPECT_EQ(copy.getServerKind(), u"SarvoRTServer");
    EXPECT_EQ(copy.getNumber0D(), 0xFFFFFFFEu);
    EXPECT_EQ(copy.getString0E(), u"only copied");
    ASSERT_EQ(copy.getChildren().size(), 1u);
    EXPECT_EQ(copy.getChildren()[0].getParent(), copy);

    // An enable value other than 1 reads as false, and the copy writes 0.
    SetI32(source.getInterface(), kProcessEnabled, 2);
    EXPECT_FALSE(source.isEnabled());
    const Process second(Object::copy(source, configuration));
    // The 2 was read as false and then written as 0, so the copy goes through the boolean and does
    // not carry the raw number over.
    EXPECT_EQ(GetI32(second.getInterface(), kProcessEnabled), 0);
}

TEST_F(SettingsTest, AProjectCopyOwnsNewPortsAndSettingsButListsNoProcesses)
{
    Project source(configuration);
    source.setName(u"Plant");
    source.setTriple({u"1", u"2", u"3"});
    source.setString10(u"ten");
    source.setFlag0A(true);
    source.setEnabled(true);
    source.setACL(qv::security::ACL(true, false));
    // Only this one of the two credential properties is filled in the source; the other stays
    // empty so that both cases of the copy are met.
    SetBlobBytes(source, kCredentials12, {1, 2, 3});
    SerialPort port(configuration);
    SerialPortSettings settings;
    settings.modemInit = u"ATZ\r";
    port.setSettings(settings);
    ClassConfiguration setting(configuration);
    setting.setName(u"Alarm");
    source.setSerialPorts({port});
    source.setClassConfigurations({setting});
    source.setProcesses({Process(configuration)});

    Project destination(configuration);
    // Filled beforehand, since in an empty destination a property left alone would look the same
    // as one overwritten with nothing.
    SetBlobBytes(destination, kCredentials0F, {9, 9});
    // This form fills a project that already exists, whereas Object::copy further down creates the
    // new one itself.
    Project::copy(source, configuration, destination);
    EXPECT_EQ(destination.getName(), u"Plant");
    EXPECT_EQ(destination.getTriple().third, u"3");
    EXPECT_EQ(destination.getString10(), u"ten");
    EXPECT_TRUE(destination.getFlag0A());
    EXPECT_TRUE(destination.isEnabled());
    EXPECT_TRUE(destination.getACL().getDenyOnUnresolvedHost());
    EXPECT_EQ(BlobBytes(destination, kCredentials12), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(BlobBytes(destination, kCredentials0F), (std::vector<uint8_t>{9, 9})) << "an empty set copies nothing";
    EXPECT_TRUE(destination.getProcesses().empty());
    ASSERT_EQ(destination.getSerialPorts().size(), 1u);
    // Removing a project also removes its ports and class configurations. If the copy shared them
    // with the source, removing one project would take them from the other.
    EXPECT_NE(destination.getSerialPorts()[0], port);
    EXPECT_EQ(destination.getSerialPorts()[0].getSettings().modemInit, u"ATZ\r");
    ASSERT_EQ(destination.getClassConfigurations().size(), 1u);
    EXPECT_NE(destination.getClassConfigurations()[0], setting);
    EXPECT_EQ(destination.getClassConfigurations()[0].getName(), u"Alarm");
    EXPECT_EQ(source.getSerialPorts()[0], port);

    // Through the generic copy the new project's process list is the store's empty one.
    const Project copy(Object::copy(source, configuration));
    // Starts at 1 so that the 0 expected below must have been written by the call.
    uint32_t count = 1;
    CallGetReferenceArray(copy.getInterface(), kProjectProcesses, 0, nullptr, &count);
    EXPECT_EQ(count, 0u);
    // Another value that is neither 0 nor 1: testing for non-zero would read it as true.
    SetI32(source.getInterface(), kProjectEnabled, -1);
    EXPECT_FALSE(source.isEnabled());
}

TEST_F(SettingsTest, SerialPortsStartFromTheirDefaultsAndCopyEverySetting)
{
    // These defaults belong to the record alone and reach a store object only when setSettings
    // writes them.
    const SerialPortSettings defaults;
    // The escape \x0D is a carriage return, the same character as the \r used elsewhere in these
    // tests.
    EXPECT_EQ(defaults.modemInit, u"ATES0=0\x0D");
    EXPECT_EQ(defaults.modemAnswerInit, u"ATES0=1\x0D");
    EXPECT_EQ(defaults.dialPrefix, u"ATX4MVEDT");
    EXPECT_EQ(defaults.escapeSequence, u"+++");
    EXPECT_EQ(defaults.hangUpCommand, u"ATH\x0D");
    EXPECT_EQ(defaults.string16, u"SerialPorts");
    EXPECT_TRUE(defaults.flag17);
    EXPECT_FALSE(defaults.flag0E || defaults.flag13);
    // Compared as one list, so the members must be named in the order of the expected numbers:
    // number0B is 1000, number0C is 60 and number18 is 2.
    EXPECT_EQ((std::vector<uint32_t>{defaults.number06, defaults.number0A, defaults.number0B, defaults.number0C,
                                     defaults.number0D, defaults.number0F, defaults.number12, defaults.number14,
                                     defaults.number15, defaults.number18}),
              (std::vector<uint32_t>{0, 3, 1000, 60, 2, 1000, 100, 0, 1, 2}));

    SerialPort source(configuration);
    // A fresh store object reads as the store's empty values, not the record's defaults.
    EXPECT_EQ(source.getSettings().number0B, 0u);
    EXPECT_FALSE(source.getSettings().flag17);

    SerialPortSettings settings;
    // Each number is the decimal value of the hex digits in its member's name, for example
    // number12 gets 0x12 = 18 and number18 gets 0x18 = 24. They all differ, so two properties
    // mixed up in the setter, the getter or the copy show up. The flags are set to the opposite of
    // their defaults for the same reason.
    settings.number06 = 6;
    settings.dialPrefix = u"ATDP";
    settings.number0A = 10;
    settings.number0B = 11;
    settings.number0C = 12;
    settings.number0D = 13;
    settings.flag0E = true;
    settings.number0F = 15;
    settings.escapeSequence = u"---";
    settings.hangUpCommand = u"ATH0\r";
    settings.number12 = 18;
    settings.flag13 = true;
    settings.number14 = 20;
    settings.number15 = 21;
    settings.string16 = u"Ports";
    settings.flag17 = false;
    settings.number18 = 24;
    source.setSettings(settings);
    // The tag 7 differs from the 1 that reading gives, so {7, 25} comes back as {1, 25} and only
    // the value is seen to pass through the store.
    source.setNumber19({7, 25});
    source.setString1A(u"port text");
    // Raw reads show the stored form: numbers as unsigned values, flags as the integer 1 for true.
    EXPECT_EQ(GetU32(source.getInterface(), kPortNumber18), 24u);
    EXPECT_EQ(GetI32(source.getInterface(), kPortFlag0E), 1);

    const SerialPort copy(Object::copy(source, configuration));
    EXPECT_NE(copy, source);
    const SerialPortSettings copied = copy.getSettings();
    EXPECT_EQ(copied.number06, 6u);
    // The two modem texts were left at the record's defaults. A fresh store object does not hold
    // those, so finding them here shows that setSettings writes members the caller did not touch.
    EXPECT_EQ(copied.modemInit, settings.modemInit);
    EXPECT_EQ(copied.modemAnswerInit, settings.modemAnswerInit);
    EXPECT_EQ(copied.dialPrefix, u"ATDP");
    EXPECT_EQ(
        (std::vector<uint32_t>{copied.number0A, copied.number0B, copied.number0C, copied.number0D, copied.number0F,
                               copied.number12, copied.number14, copied.number15, copied.number18}),
        (std::vector<uint32_t>{10, 11, 12, 13, 15, 18, 20, 21, 24}));
    EXPECT_TRUE(copied.flag0E);
    EXPECT_TRUE(copied.flag13);
    EXPECT_FALSE(copied.flag17);
    EXPECT_EQ(copied.escapeSequence, u"---");
    EXPECT_EQ(copied.hangUpCommand, u"ATH0\r");
    EXPECT_EQ(copied.string16, u"Ports");
    const SerialPortNumber number = copy.getNumber19();
    EXPECT_EQ(number.tag, 1u) << "the tag is never stored";
    EXPECT_EQ(number.value, 25u);
    EXPECT_EQ(copy.getString1A(), u"port text");
}

TEST_F(SettingsTest, StoreFailuresRaiseFromTheAccessorAndGiveNoDefaults)
{
    test::FakeObject fake;
    const SerialPort port(&fake);
    // Switched on after the port is wrapped, so the accessor is the first call to meet the
    // failure.
    fake.failure = result::kFail;
    try {
        // A caller that was given defaults instead of an error could write them back over the real
        // settings.
        port.getSettings();
        FAIL() << "a failed read gives no record";
    } catch (const TQSException& e) {
        EXPECT_EQ(e.getErrorCode(), result::kFail);
        // The exception names the accessor's class, here SerialPort and below Process, which tells
        // failures of the same store code apart.
        EXPECT_STREQ(e.file, "qv/rovova/config/tqs/SerialPort");
    }
    // Built outside the try block while the failure is already on: wrapping an object does not
    // depend on the store call that fails, and the fake that served as a port is accepted as a
    // process.
    Process process(&fake);
    try {
        process.setReal17(1.5);
        FAIL() << "a failed write raises";
    } catch (const TQSException& e) {
        EXPECT_STREQ(e.file, "qv/rovova/config/tqs/Process");
    }
    EXPECT_THROW(process.setName(u"x"), TQSException);
    EXPECT_THROW(Connection(&fake).setMonad(Monad(&fake)), TQSException);
}

TEST_F(SettingsTest, ConnectionsStoreTheFormattedAddressAndCopyNoMonad)
{
    Connection source(configuration);
    // A text the parser takes in another form than it prints.
    SetString(source.getInterface(), kConnectionURL06, u"\\\\.\\'server'\\item");
    // Already in the printed form, so this address should come through the copy unchanged, next to
    // the quoted one that does not.
    SetString(source.getInterface(), kConnectionURL07, u"\\\\.\\server\\item");
    // A new connection belongs to no monad, and asking for one raises NotFound.
    EXPECT_THROW(source.getMonad(), qv::bxl::exception::NotFound);

    const Connection copy(Object::copy(source, configuration));
    // The copy parses the address and formats it again, which drops the quotes around server.
    // Copying the raw text would have kept them.
    EXPECT_EQ(GetString(copy.getInterface(), kConnectionURL06), u"\\\\.\\server\\item");
    EXPECT_EQ(GetString(copy.getInterface(), kConnectionURL07), u"\\\\.\\server\\item");
    EXPECT_THROW(copy.getMonad(), qv::bxl::exception::NotFound) << "copied alone, no monad is written";

    // The raw write stores text that the parser rejects, here with a dot where the separator
    // belongs; the error appears only when the address is read.
    SetString(source.getInterface(), kConnectionURL06, u"\\\\.\\server.item");
    EXPECT_THROW(source.getURL06(), qv::bxl::exception::SyntaxError);
}
