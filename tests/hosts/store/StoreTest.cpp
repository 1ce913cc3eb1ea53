// The store stand-in through its module: sessions, typed properties, commits that survive a restart, observers.
#include "hosts/security/credentials/Credentials.h"
#include "platform/util/ReplaceFile.h"
#include "platform/util/ScopeExit.h"
#include "qv/rovova/config/tqs/PropertyAccess.h"
#include "qv/rovova/config/tqs/QexLoader.h"
#include "qv/rovova/config/tqs/StoreEntryPoints.h"
#include "tests/support/Environment.h"

#include <boost/crc.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace qv::tagger::config::tqs;
using qv::bxl::Guid;

namespace {

constexpr Guid::Tail kTail{0x80, 0xDA, 0x87, 0xB1, 0x3D, 0xD1, 0xC8, 0xE7};
constexpr Guid kRovovaBase{0x284BBA63, 0x196C, 0x11DA, kTail};
constexpr Guid kNode{0xF9415CC0, 0x196C, 0x11DA, kTail};
constexpr Guid kFolder{0xB8EBABE4, 0x196E, 0x11DA, kTail};
constexpr Guid kMonad{0xD2E05ACF, 0x196E, 0x11DA, kTail};
constexpr Guid kProject{0x8D1327E0, 0x1970, 0x11DA, kTail};

constexpr uint32_t kName = 0xB8C00009;
constexpr uint32_t kChildren = 0xEEC00008;
constexpr uint32_t kParent = 0x20C00007;
constexpr uint32_t kEnabled = 0x5AC0000F;
constexpr uint32_t kNumber = 0x58C0000D;
constexpr uint32_t kReal = 0x68C00017;
constexpr uint32_t kTexts = 0xE2C08007;
constexpr uint32_t kBlob = 0xE2C0000A;
constexpr uint32_t kClassProperty = 0xE0C10003;

/// One client of the store: its configuration and its storage.
struct Session
{
    Session()
    {
        QexParameterBlock block;
        block.words[block::kSizeWord] = block::kSize;
        block.words[block::kFlagsWord] = block::kBaseFlags;
        int32_t status = 0;
        configuration = Adopt(QexGetConfigurationEx(&block, &status));
        if (!configuration)
            return;
        void* found = nullptr;
        configuration->QueryInterface(IID_ItqsStorage, &found);
        storage = Adopt(static_cast<ItqsStorage*>(found));
    }

    ItqsObjectPtr Create(const Guid& classId, const std::u16string& name)
    {
        ItqsObject* made = nullptr;
        EXPECT_EQ(storage->CreateInstance(classId, 1, &made), 0);
        ItqsObjectPtr object = Adopt(made);
        EXPECT_EQ(object->SetString(kName, name.c_str()), 0);
        return object;
    }

    ItqsObjectPtr Get(const Guid& id)
    {
        ItqsObject* found = nullptr;
        storage->GetObject(id, &found);
        return Adopt(found);
    }

    Guid Id() const
    {
        Guid id;
        configuration->GetSessionID(&id);
        return id;
    }

    int32_t Commit() { return storage->Commit(0, nullptr); }

    std::vector<Guid> Enumerate(const Guid& classId)
    {
        IUnknown* query = nullptr;
        EXPECT_EQ(storage->CreateObjectQuery(classId, 1, 0, &query), 0);
        ItqsEnumID* ids = nullptr;
        EXPECT_EQ(storage->EnumObjects(query, &ids), 0);
        std::vector<Guid> found;
        Guid id;
        uint32_t fetched = 0;
        while (ids->Next(1, &id, &fetched) == 0 && fetched == 1)
            found.push_back(id);
        ids->Release();
        query->Release();
        return found;
    }

    ItqsConfiguration3Ptr configuration;
    ItqsStoragePtr storage;
};

Guid IdOf(const ItqsObjectPtr& object)
{
    Guid id;
    object->GetID(&id);
    return id;
}

std::u16string NameOf(const ItqsObjectPtr& object)
{
    return std::u16string(GetString(object, kName).c_str());
}

/// The store is started for the test's life, as the plug-in starts it, from an empty file: the file stays in the
/// root folder after a test, so without this a test would find the objects (or the damage) that the last one left.
class Store : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::remove_all(test::RootPath("store"));
        ASSERT_EQ(QexInitialize(), 0);
    }
    void TearDown() override { QexFinalize(); }

    /// Stops the store and starts it again: what it knows now comes from its file.
    void Restart()
    {
        QexFinalize();
        ASSERT_EQ(QexInitialize(), 0);
    }
};

} // namespace

TEST_F(Store, PropertiesAreTypedByTheirIdAndReadTheirDefaultsUntilWritten)
{
    Session session;
    ItqsObject* made = nullptr;
    ASSERT_EQ(session.storage->CreateInstance(kMonad, 1, &made), 0);
    const ItqsObjectPtr object = Adopt(made);

    int32_t i32 = 7;
    uint32_t u32 = 7;
    double real = 7;
    char16_t* text = reinterpret_cast<char16_t*>(1);
    EXPECT_EQ(object->GetI32(kEnabled, &i32), 0);
    EXPECT_EQ(object->GetU32(kNumber, &u32), 0);
    EXPECT_EQ(object->GetF64(kReal, &real), 0);
    EXPECT_EQ(object->GetString(kName, &text), 0);
    EXPECT_EQ(i32, 0);
    EXPECT_EQ(u32, 0u);
    EXPECT_EQ(real, 0.0);
    EXPECT_EQ(text, nullptr) << "a text never written is no text";

    EXPECT_EQ(object->SetI32(kEnabled, -2), 0);
    EXPECT_EQ(object->SetU32(kNumber, 0xFFFFFFFF), 0);
    EXPECT_EQ(object->SetF64(kReal, 2.5), 0);
    EXPECT_EQ(object->SetString(kName, u"pump"), 0);
    EXPECT_EQ(object->GetI32(kEnabled, &i32), 0);
    EXPECT_EQ(object->GetU32(kNumber, &u32), 0);
    EXPECT_EQ(object->GetF64(kReal, &real), 0);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(u32, 0xFFFFFFFFu);
    EXPECT_EQ(real, 2.5);
    EXPECT_EQ(NameOf(object), u"pump");

    Guid classId;
    EXPECT_EQ(object->GetGuid(kClassProperty, &classId), 0);
    EXPECT_EQ(classId, kMonad);

    // Each call answers only for properties of its own kind.
    const int32_t mismatch = int32_t(0x80020005);
    EXPECT_EQ(object->GetI32(kNumber, &i32), mismatch);
    EXPECT_EQ(object->SetU32(kEnabled, 1), mismatch);
    EXPECT_EQ(object->SetString(kChildren, u"x"), mismatch);
    EXPECT_EQ(object->GetGuid(kName, &classId), mismatch);
    ItqsBlob* blob = nullptr;
    EXPECT_EQ(object->GetBlob(kTexts, &blob), mismatch);
    EXPECT_EQ(blob, nullptr);
}

TEST_F(Store, ArraysAreReadInTwoCallsAndNeverBeyondTheRoomGiven)
{
    Session session;
    const ItqsObjectPtr object = session.Create(kNode, u"n");
    const char16_t* texts[] = {u"a", u"bc", u"def"};
    ASSERT_EQ(object->SetStringArray(kTexts, 3, texts), 0);
    uint32_t count = 0;
    ASSERT_EQ(object->GetStringArray(kTexts, 0, nullptr, &count), 0);
    EXPECT_EQ(count, 3u);
    char16_t* read[3] = {};
    ASSERT_EQ(object->GetStringArray(kTexts, 2, read, &count), 0);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(std::u16string(read[0]), u"a");
    EXPECT_EQ(std::u16string(read[1]), u"bc");
    EXPECT_EQ(read[2], nullptr);
    QexFree(read[0]);
    QexFree(read[1]);

    const uint8_t bytes[] = {1, 2, 3, 4};
    ItqsBlob* blob = nullptr;
    ASSERT_EQ(object->GetBlob(kBlob, &blob), 0);
    const ItqsBlobPtr held = Adopt(blob);
    ASSERT_EQ(held->GetBytes(0, nullptr, &count), 0);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(held->SetBytes(4, bytes), 0);
    uint8_t copy[3] = {};
    ASSERT_EQ(held->GetBytes(3, copy, &count), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(copy[2], 3);
}

TEST_F(Store, ReferenceFiltersTakeDerivedClassesAndSkipObjectsThatAreGone)
{
    Session session;
    const ItqsObjectPtr parent = session.Create(kNode, u"top");
    const ItqsObjectPtr folder = session.Create(kFolder, u"folder");
    const ItqsObjectPtr monad = session.Create(kMonad, u"monad");
    const ItqsObjectPtr project = session.Create(kProject, u"project");
    const ItqsObjectPtr gone = session.Create(kFolder, u"gone");
    ItqsObject* children[] = {folder.get(), project.get(), gone.get(), monad.get()};
    ASSERT_EQ(parent->SetReferenceArray(kChildren, 4, children), 0);
    ASSERT_EQ(session.storage->RemoveObject(IdOf(gone), nullptr), 0);
    ASSERT_EQ(folder->SetReference(kParent, parent.get()), 0);

    void* found = nullptr;
    ASSERT_EQ(parent->QueryInterface(IID_ItqsFastObject, &found), 0);
    const ItqsFastObjectPtr fast = Adopt(static_cast<ItqsFastObject*>(found));
    struct Case
    {
        Guid filter;
        std::vector<std::u16string> names;
    };
    for (const Case& c : {Case{kNode, {u"folder", u"monad"}}, Case{kRovovaBase, {u"folder", u"project", u"monad"}},
                          Case{kMonad, {u"monad"}}}) {
        uint32_t count = 0;
        ASSERT_EQ(fast->GetReferenceArray(kChildren, 0, c.filter, nullptr, &count), 0);
        std::vector<ItqsObject*> buffer(count);
        ASSERT_EQ(fast->GetReferenceArray(kChildren, count, c.filter, buffer.data(), &count), 0);
        std::vector<std::u16string> names;
        for (ItqsObject* child : buffer)
            names.push_back(NameOf(Adopt(child)));
        EXPECT_EQ(names, c.names);
    }
    uint32_t all = 0;
    ASSERT_EQ(parent->GetReferenceArray(kChildren, 0, nullptr, &all), 0);
    EXPECT_EQ(all, 3u) << "the plain read has no filter";

    ItqsObject* reference = nullptr;
    ASSERT_EQ(folder->GetReference(kParent, &reference), 0);
    EXPECT_EQ(NameOf(Adopt(reference)), u"top");
    ASSERT_EQ(folder->SetReference(kParent, nullptr), 0);
    ASSERT_EQ(folder->GetReference(kParent, &reference), 0);
    EXPECT_EQ(reference, nullptr);

    EXPECT_EQ(session.Enumerate(kNode).size(), 3u);
    EXPECT_EQ(session.Enumerate(kProject).size(), 1u);
}

TEST_F(Store, ASessionSeesItsOwnChangesAndOthersOnlyWhatIsCommitted)
{
    Session writer;
    Session reader;
    EXPECT_NE(writer.Id(), reader.Id());
    const ItqsObjectPtr node = writer.Create(kNode, u"before");
    const Guid id = IdOf(node);
    EXPECT_FALSE(reader.Get(id)) << "not committed yet";
    ASSERT_EQ(writer.Commit(), 0);
    const ItqsObjectPtr seen = reader.Get(id);
    ASSERT_TRUE(seen);
    EXPECT_EQ(NameOf(seen), u"before");

    ASSERT_EQ(node->SetString(kName, u"after"), 0);
    EXPECT_EQ(NameOf(seen), u"before");
    ASSERT_EQ(writer.Commit(), 0);
    EXPECT_EQ(NameOf(seen), u"after");

    ASSERT_EQ(reader.storage->RemoveObject(id, nullptr), 0);
    int32_t ignored = 0;
    EXPECT_EQ(seen->GetI32(kEnabled, &ignored), int32_t(0x80070490)) << "gone for the remover";
    EXPECT_EQ(NameOf(node), u"after") << "still there for the writer";
    ASSERT_EQ(reader.Commit(), 0);
    EXPECT_FALSE(writer.Get(id));
}

TEST_F(Store, ACommitSurvivesARestartAndUncommittedChangesDoNot)
{
    Guid kept;
    Guid dropped;
    {
        Session session;
        const ItqsObjectPtr node = session.Create(kNode, u"kept");
        const char16_t* texts[] = {u"x"};
        ASSERT_EQ(node->SetStringArray(kTexts, 1, texts), 0);
        ASSERT_EQ(node->SetF64(kReal, -0.25), 0);
        kept = IdOf(node);
        ASSERT_EQ(session.Commit(), 0);
        dropped = IdOf(session.Create(kNode, u"dropped"));
        ASSERT_EQ(node->SetString(kName, u"renamed"), 0);
    }
    Restart();
    Session session;
    const ItqsObjectPtr node = session.Get(kept);
    ASSERT_TRUE(node);
    EXPECT_EQ(NameOf(node), u"kept");
    double real = 0;
    ASSERT_EQ(node->GetF64(kReal, &real), 0);
    EXPECT_EQ(real, -0.25);
    EXPECT_FALSE(session.Get(dropped));
}

TEST_F(Store, ACommitThatCannotBeMadeDurableChangesNothingAndCanBeRepeated)
{
    Session writer;
    Session reader;
    const ItqsObjectPtr node = writer.Create(kNode, u"n");
    // A folder where the file belongs makes its replacement fail.
    std::filesystem::create_directories(test::RootPath("store"));
    EXPECT_EQ(writer.Commit(), int32_t(0x8007001D));
    EXPECT_FALSE(reader.Get(IdOf(node)));
    EXPECT_EQ(NameOf(node), u"n") << "still pending";
    std::filesystem::remove(test::RootPath("store"));
    EXPECT_EQ(writer.Commit(), 0);
    EXPECT_TRUE(reader.Get(IdOf(node)));
}

TEST_F(Store, ACommitWaitsForALockThatAnotherHoldsNoLongerThanSetAndWritesNothingWithoutIt)
{
    test::WriteRootFile("platform.ini", "[store]\nlock_wait_ms = 50\n");
    const util::ScopeExit settings([] { std::filesystem::remove(test::RootPath("platform.ini")); });
    Session writer;
    Session reader;
    const ItqsObjectPtr node = writer.Create(kNode, u"n");
    // Another open file of the lock is another holder, as another process on the folder would be.
    int held = open(test::RootPath("store.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const util::ScopeExit release([&] { close(held); });

    std::future<int32_t> commit = std::async(std::launch::async, [&] { return writer.Commit(); });
    const bool ended = commit.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended)
        close(std::exchange(held, -1)); // so that the commit ends and the test with it
    ASSERT_TRUE(ended) << "the commit still waits";
    EXPECT_EQ(commit.get(), int32_t(0x8007001D));
    EXPECT_FALSE(std::filesystem::exists(test::RootPath("store")));
    EXPECT_FALSE(reader.Get(IdOf(node)));
    EXPECT_EQ(NameOf(node), u"n") << "still pending";

    close(std::exchange(held, -1));
    EXPECT_EQ(writer.Commit(), 0);
    EXPECT_TRUE(reader.Get(IdOf(node)));
}

namespace {

/// The bytes of a store file, closed by their CRC-32.
std::string WithCrc(std::vector<uint8_t> file)
{
    boost::crc_32_type crc;
    crc.process_bytes(file.data(), file.size());
    for (int shift = 0; shift < 32; shift += 8)
        file.push_back(uint8_t(crc.checksum() >> shift));
    return std::string(file.begin(), file.end());
}

} // namespace

TEST_F(Store, ReadsAStoreFileFieldByField)
{
    // One Node named "ab", little-endian, closed by its CRC-32.
    test::WriteRootFile("store", WithCrc(test::Hex("51 56 54 51 53 44 42 31"                         // magic
                                                   "01 00 00 00"                                     // one object
                                                   "04 03 02 01 06 05 08 07 09 0a 0b 0c 0d 0e 0f 10" // id
                                                   "c0 5c 41 f9 6c 19 da 11 80 da 87 b1 3d d1 c8 e7" // Node
                                                   "01 00 00 00"                                     // one property
                                                   "09 00 c0 b8 03"                                  // the name, a text
                                                   "02 00 00 00 61 00 62 00")));
    Restart();

    Session session;
    const Guid id{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    const ItqsObjectPtr node = session.Get(id);
    ASSERT_TRUE(node);
    EXPECT_EQ(NameOf(node), u"ab");
    EXPECT_EQ(session.Enumerate(kNode), std::vector<Guid>{id});
}

TEST_F(Store, ADamagedStoreIsRefusedAndLeftAsItIs)
{
    {
        Session session;
        session.Create(kNode, u"n");
        ASSERT_EQ(session.Commit(), 0);
    }
    const std::string good = test::ReadRootFile("store");
    // Whole but for one Node that gives its name twice, of which a reading would lose one.
    const std::string nameTwice = WithCrc(test::Hex("51 56 54 51 53 44 42 31 01 00 00 00"
                                                    "04 03 02 01 06 05 08 07 09 0a 0b 0c 0d 0e 0f 10"
                                                    "c0 5c 41 f9 6c 19 da 11 80 da 87 b1 3d d1 c8 e7"
                                                    "02 00 00 00"
                                                    "09 00 c0 b8 03 02 00 00 00 61 00 62 00"
                                                    "09 00 c0 b8 03 02 00 00 00 63 00 64 00"));
    for (const std::string& damaged :
         {good.substr(0, good.size() - 1), std::string("QVTQSDB1 garbage"),
          good.substr(0, 20) + char(good[20] ^ 1) + good.substr(21), std::string(), nameTwice}) {
        test::WriteRootFile("store", damaged);
        Restart();
        QexParameterBlock block;
        block.words[block::kSizeWord] = block::kSize;
        block.words[block::kFlagsWord] = block::kBaseFlags;
        int32_t status = 0;
        EXPECT_EQ(QexGetConfigurationEx(&block, &status), nullptr);
        EXPECT_EQ(status, int32_t(0x80070570));
        EXPECT_EQ(test::ReadRootFile("store"), damaged);
    }
    test::WriteRootFile("store", good);
    Session mended;
    EXPECT_TRUE(mended.configuration) << "a mended file opens";
    EXPECT_EQ(mended.Enumerate(kNode).size(), 1u);
}

TEST_F(Store, AStoreBehindALinkThatLeadsNowhereIsRefusedAndTheLinkKept)
{
    const auto path = test::RootPath("store");
    // Out of the state folder to nothing is said as the one reason, not as a store read and written there.
    const std::string outside = std::filesystem::weakly_canonical(test::RootPath()).string() + "-store-gone";
    for (const std::string& target : {std::string("gone"), std::string("store"), outside}) {
        std::filesystem::remove(path);
        std::filesystem::create_symlink(target, path);
        testing::internal::CaptureStderr();
        Restart();
        QexParameterBlock block;
        block.words[block::kSizeWord] = block::kSize;
        block.words[block::kFlagsWord] = block::kBaseFlags;
        int32_t status = 0;
        EXPECT_EQ(QexGetConfigurationEx(&block, &status), nullptr) << target;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, int32_t(0x80070570)) << target;
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(path))) << target;
        EXPECT_EQ(std::filesystem::read_symlink(path), target);
        if (target == outside) {
            EXPECT_EQ(said, "tqs: the stored configuration " + path +
                                " is damaged (a symbolic link to nothing, out of "
                                "the state folder, to " +
                                outside + "); it is left as it is and not opened\n");
        }
    }
    std::filesystem::remove(path);
    Session session;
    EXPECT_TRUE(session.configuration) << "without the link, a new store opens";
}

TEST_F(Store, AStoreBehindALinkOutOfTheStateFolderIsNamedAndWrittenThroughTheLink)
{
    namespace fs = std::filesystem;
    const fs::path path = test::RootPath("store");
    const fs::path outside = fs::weakly_canonical(test::RootPath()).string() + "-store-elsewhere";
    fs::remove(outside);
    const auto cleanUp = util::ScopeExit([&] {
        fs::remove(path);
        fs::remove(outside);
    });
    Guid first;
    {
        Session session;
        first = IdOf(session.Create(kNode, u"first"));
        ASSERT_EQ(session.Commit(), 0);
    }
    QexFinalize();
    fs::rename(path, outside);
    fs::create_symlink(outside, path);
    testing::internal::CaptureStderr();
    ASSERT_EQ(QexInitialize(), 0);
    Guid second;
    {
        Session session;
        EXPECT_TRUE(session.Get(first)) << "read through the link";
        second = IdOf(session.Create(kNode, u"second"));
        ASSERT_EQ(session.Commit(), 0);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "tqs: the stored configuration " + path.string() +
                             " is a symbolic link out of the state folder, to " + outside.string() +
                             "; the store is read and written there, and the link is kept\n";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line, said.find(line) + 1), std::string::npos) << "said once: " << said;
    // The link stays, and the file it leads to holds both commits.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
    EXPECT_EQ(fs::read_symlink(path), outside);
    fs::remove(path);
    fs::copy_file(outside, path);
    Restart();
    Session session;
    EXPECT_TRUE(session.Get(first));
    EXPECT_TRUE(session.Get(second));
}

namespace {

/// Writes down every callback as a line.
class RecordingObserver final : public ItqsStorageObserver3
{
public:
    int32_t QueryInterface(const Guid& id, void** object) override
    {
        *object = id == IID_ItqsStorageObserver3 || id == IID_IUnknown ? this : nullptr;
        if (!*object)
            return int32_t(0x80004002);
        AddRef();
        return 0;
    }
    uint32_t AddRef() override { return ++references; }
    uint32_t Release() override { return --references; }

    int32_t BeginNotifications(uint32_t) override { return 0; }
    int32_t EndNotifications(uint32_t) override { return 0; }
    int32_t NotifyStorageCommitted(ItqsStorage*) override { return 0; }
    int32_t NotifyObjectAdded(ItqsStorage* storage, ItqsObject* object) override
    {
        Check(storage);
        lines.push_back(u"added " + NameOf(ItqsObjectPtr(object)));
        return 0;
    }
    int32_t NotifyObjectRemoved(ItqsStorage* storage, Guid id, ItqsEnumID*) override
    {
        Check(storage);
        lines.push_back(id == removedId ? u"removed" : u"removed other");
        return 0;
    }
    int32_t NotifyObjectCommitted(ItqsStorage* storage, ItqsObject* object, uint32_t count,
                                  uint32_t* properties) override
    {
        Check(storage);
        std::u16string line = u"committed " + NameOf(ItqsObjectPtr(object));
        for (uint32_t i = 0; i < count; ++i)
            line += properties[i] == kName ? u" name" : properties[i] == kEnabled ? u" enabled" : u" other";
        lines.push_back(line);
        return 0;
    }
    int32_t NotifyClassNotFound(ItqsStorage*, Guid, ItqsClass**) override { return 0; }
    int32_t NotifyObjectRemoving(ItqsStorage*, ItqsObject*) override { return 0; }
    int32_t NotifyClassesUpgraded(ItqsStorage*, uint32_t, uint32_t) override { return 0; }
    int32_t BeginNotifications3(Guid source) override
    {
        lines.push_back(source == ownSession ? u"begin own" : u"begin other");
        return 0;
    }
    int32_t EndNotifications3(Guid) override
    {
        lines.push_back(u"end");
        return 0;
    }

    void Check(ItqsStorage* storage) { EXPECT_EQ(storage, ownStorage); }

    std::atomic<uint32_t> references{1};
    std::vector<std::u16string> lines;
    Guid ownSession;
    ItqsStorage* ownStorage = nullptr;
    Guid removedId;
};

} // namespace

TEST_F(Store, ObserversGetEachCommitAsOneBatchOfWhatChangedInTheirClass)
{
    Session writer;
    const ItqsObjectPtr kept = writer.Create(kNode, u"kept");
    const ItqsObjectPtr doomed = writer.Create(kMonad, u"doomed");
    ASSERT_EQ(writer.Commit(), 0);

    Session watcher;
    RecordingObserver all;
    RecordingObserver nodesOnly;
    for (RecordingObserver* observer : {&all, &nodesOnly}) {
        observer->ownSession = watcher.Id();
        observer->ownStorage = watcher.storage.get();
        observer->removedId = IdOf(doomed);
    }
    ASSERT_EQ(watcher.storage->AddObserver(11, kRovovaBase, &all), 0);
    ASSERT_EQ(watcher.storage->AddObserver(11, kNode, &nodesOnly), 0);
    EXPECT_EQ(all.references, 2u);

    ASSERT_EQ(kept->SetString(kName, u"renamed"), 0);
    ASSERT_EQ(kept->SetI32(kEnabled, 0), 0);
    ASSERT_EQ(kept->SetI32(kEnabled, 1), 0);
    ASSERT_EQ(writer.storage->RemoveObject(IdOf(doomed), nullptr), 0);
    writer.Create(kProject, u"project");
    ASSERT_EQ(writer.Commit(), 0);
    const std::vector<std::u16string> expected{u"begin other", u"removed", u"added project",
                                               u"committed renamed enabled name", u"end"};
    EXPECT_EQ(all.lines, expected);
    EXPECT_EQ(nodesOnly.lines,
              (std::vector<std::u16string>{u"begin other", u"removed", u"committed renamed enabled name", u"end"}));

    // A write of what is stored already is no change, and the watcher's own commit carries its own id.
    all.lines.clear();
    ASSERT_EQ(kept->SetString(kName, u"renamed"), 0);
    ASSERT_EQ(writer.Commit(), 0);
    ASSERT_EQ(watcher.Get(IdOf(kept))->SetString(kName, u"mine"), 0);
    ASSERT_EQ(watcher.Commit(), 0);
    EXPECT_EQ(all.lines, (std::vector<std::u16string>{u"begin own", u"committed mine name", u"end"}));

    EXPECT_EQ(watcher.storage->RemoveObserver(&all), 0);
    EXPECT_EQ(watcher.storage->RemoveObserver(&all), int32_t(0x80070490));
    EXPECT_EQ(all.references, 1u);
    watcher.storage.reset();
    watcher.configuration.reset();
    EXPECT_EQ(nodesOnly.references, 1u) << "a session that goes away lets go of its observers";
}

TEST_F(Store, AnotherProcesssCommitsReachTheObserversFirstAndAreKeptByTheNextCommit)
{
    Session writer;
    const ItqsObjectPtr node = writer.Create(kNode, u"a");
    ASSERT_EQ(writer.Commit(), 0);
    const std::string named = test::ReadRootFile("store");
    ASSERT_EQ(node->SetString(kName, u"b"), 0);
    ASSERT_EQ(writer.Commit(), 0);

    Session watcher;
    RecordingObserver observer;
    observer.ownSession = writer.Id();
    observer.ownStorage = watcher.storage.get();
    ASSERT_EQ(watcher.storage->AddObserver(11, kRovovaBase, &observer), 0);

    // Another process that shares the file names the node "a" again. Whether the store has looked at the file by
    // then or not, this commit takes that in first: under the delivery lock, so the batches are whole when it returns.
    ASSERT_FALSE(util::ReplaceFile(test::RootPath("store"), named));
    writer.Create(kNode, u"c");
    ASSERT_EQ(writer.Commit(), 0);
    EXPECT_EQ(observer.lines, (std::vector<std::u16string>{u"begin other", u"committed a name", u"end", u"begin own",
                                                           u"added c", u"end"}));
    EXPECT_EQ(NameOf(watcher.Get(IdOf(node))), u"a");

    // A damaged file put there by another process is not written over.
    ASSERT_FALSE(util::ReplaceFile(test::RootPath("store"), "QVTQSDB1 garbage"));
    writer.Create(kNode, u"d");
    EXPECT_EQ(writer.Commit(), int32_t(0x80070570));
    EXPECT_EQ(test::ReadRootFile("store"), "QVTQSDB1 garbage");
    ASSERT_EQ(watcher.storage->RemoveObserver(&observer), 0);
}

TEST_F(Store, StoredCredentialsHoldNoPassword)
{
    Session session;
    const ItqsObjectPtr project = session.Create(kProject, u"p");
    const qv::bxl::WideString user(u"operator");
    const qv::bxl::SmartPtr<qv::security::ICredentials> credentials(new qv::security::host::Credentials(
        user, Guid(), 0x7F000001, qv::security::host::DeriveProof(user, "hunter2-secret"), false));
    SetCredentials(project, 0xE2C0000F, credentials);
    ASSERT_EQ(session.Commit(), 0);
    const std::string file = test::ReadRootFile("store");
    EXPECT_NE(file.find("operator"), std::string::npos);
    EXPECT_EQ(file.find("hunter2"), std::string::npos);
}

TEST_F(Store, CommitsFromManyThreadsReachAnObserverOneWholeBatchAtATime)
{
    Session watcher;
    RecordingObserver observer;
    observer.ownStorage = watcher.storage.get();
    ASSERT_EQ(watcher.storage->AddObserver(11, kRovovaBase, &observer), 0);
    constexpr int kThreads = 4;
    constexpr int kCommits = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            Session session;
            for (int i = 0; i < kCommits; ++i) {
                session.Create(kFolder, u"f");
                ASSERT_EQ(session.Commit(), 0);
            }
        });
    for (auto& thread : threads)
        thread.join();

    ASSERT_EQ(observer.lines.size(), size_t(3 * kThreads * kCommits));
    for (size_t i = 0; i < observer.lines.size(); i += 3) {
        EXPECT_EQ(observer.lines[i], u"begin other");
        EXPECT_EQ(observer.lines[i + 1], u"added f");
        EXPECT_EQ(observer.lines[i + 2], u"end");
    }
    EXPECT_EQ(watcher.Enumerate(kNode).size(), size_t(kThreads * kCommits));
    EXPECT_EQ(watcher.storage->RemoveObserver(&observer), 0);
}
