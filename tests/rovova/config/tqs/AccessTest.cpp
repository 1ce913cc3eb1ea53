/*
 * Checks the texts and codes of the store's exceptions, and how opening the store builds its
 * request and handles its references. RecordingStore registers a replacement entry point under the
 * store's name; that function copies the request into g_seen and hands out the fake through
 * g_fake. A test can then compare both the words that were sent and the references left on the
 * fake. The last test uses no fake and points the modules folder at a path that does not exist.
 */
#include "FakeConfiguration.h"

#include "platform/os/SymbolTable.h"
#include "qv/bxl/OperationExceptions.h"
#include "qv/rovova/config/tqs/QexLoader.h"
#include "qv/rovova/config/tqs/SharedLock.h"
#include "qv/rovova/config/tqs/TQSAccess.h"
#include "tests/support/ModulesFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv::tagger::config::tqs;

namespace {

// The block carries its names as pointers, so the texts are copied beside it while the call that
// owns them is still running.
struct SeenBlock
{
    QexParameterBlock block;
    std::u16string machine;
    std::u16string group;
};

// Nothing resets this between opens: `machine` keeps the last name sent, so it means something
// only after an open whose flags carry the machine name.
SeenBlock g_seen;
test::FakeConfiguration* g_fake = nullptr;

int32_t RecordingGetConfigurationEx(const QexParameterBlock* block, ItqsConfiguration3** configuration)
{
    g_seen.block = *block;
    // Without the flag the word may be null, and building a string from a null pointer is
    // undefined.
    if (block->words[block::kFlagsWord] & block::kMachineNameFlag)
        g_seen.machine = reinterpret_cast<const char16_t*>(block->words[block::kMachineNameWord]);
    // Read without a flag, so a block sent here must carry a group name.
    g_seen.group = reinterpret_cast<const char16_t*>(block->words[block::kGroupNameWord]);
    // This reference belongs to the caller, which has to release it.
    g_fake->AddRef();
    *configuration = g_fake;
    return 0;
}

/// The store with its configuration entry point replaced by one that records the block.
struct RecordingStore
{
    // The members are built before this body runs, so the fake and its entry point are in place
    // when the store access starts.
    RecordingStore()
    {
        g_fake = &fake;
        TQSAccessInitialize();
    }
    // Runs before the members are destroyed, so the stop still finds the fake alive.
    ~RecordingStore() { TQSAccessFinalize(); }

    test::FakeConfiguration fake;
    ::os::SymbolRegistration entry{"tqsGetConfigurationEx", ::os::SymbolAddress(&RecordingGetConfigurationEx)};
};

} // namespace

TEST(TQSException, CarriesTheStoreCodeInItsTextAndItsErrorCode)
{
    const TQSException made("x", 0x80004005u);
    EXPECT_STREQ(made.what(), "x: 0x80004005");
    EXPECT_EQ(made.whatcode(), 0x80004005u);
    // The same 32 bits read as a signed number, here -2147467259.
    EXPECT_EQ(made.getErrorCode(), int32_t(0x80004005));
    EXPECT_EQ(made.line, 0u);

    const CtqsException failed("ItqsObject::GetU32", nullptr, IID_ItqsObject, int32_t(0x80004003));
    EXPECT_STREQ(failed.what(), "ItqsObject::GetU32");
    EXPECT_EQ(failed.code, 0x80004003u);
    // Converting builds a new text from the code alone, so the name of the failed call is lost;
    // `at` then adds the place.
    const TQSException converted = TQSException(failed).at("qv/rovova/config/tqs/GetString", 38);
    EXPECT_STREQ(converted.what(), "A CtqsException was encountered (0x80004003)");
    EXPECT_EQ(converted.getErrorCode(), int32_t(0x80004003));
    // The qualified name picks the base's own answer, which is not the store's code.
    EXPECT_EQ(converted.qv::tagger::config::ConfigurationException::getErrorCode(), 42);
    EXPECT_STREQ(converted.file, "qv/rovova/config/tqs/GetString");
    EXPECT_EQ(converted.line, 38u);
    // The code is written without leading zeros.
    EXPECT_STREQ(describeCtqsException(0x1f).c_str(), "A CtqsException was encountered (0x1f)");

    const TQSRovovaObjNotFound notFound;
    EXPECT_STREQ(notFound.what(), "Not Found: tqs::Rovova not in tqs database");
    EXPECT_EQ(notFound.getErrorCode(), int32_t(0x8ABC8001));

    const ObjectTypeError typeError("qv/rovova/config/tqs/Object", 7);
    EXPECT_STREQ(typeError.what(), "type error");
    EXPECT_EQ(typeError.getErrorCode(), -1);
    EXPECT_EQ(typeError.line, 7u);
}

TEST(OpenStorageInterfaces, SendsTheBlockForTheLocalOrANamedStoreAndKeepsOneReferenceEach)
{
    RecordingStore store;
    {
        StorageInterfaces local = openStorageInterfaces(qv::bxl::WideString());
        const auto& words = g_seen.block.words;
        EXPECT_EQ(words[0], 60u);
        EXPECT_EQ(words[1], 0x22u);
        EXPECT_EQ(words[2], 0u);
        EXPECT_EQ(words[3], 0x1840u);
        EXPECT_EQ(g_seen.group, u"QV Tesselvar");
        // Word 7 is the only one of words 0 to 14 that is not compared in this test.
        for (uint32_t word : {4u, 5u, 6u, 8u, 9u, 10u, 11u, 12u, 13u, 14u})
            EXPECT_EQ(words[word], 0u) << word;
        ASSERT_TRUE(local.configuration && local.synchronized);
        EXPECT_EQ(local.configuration->get(), static_cast<ItqsConfiguration3*>(&store.fake));
        // One reference is the fake's own, one is held by `configuration` and one by
        // `synchronized`.
        EXPECT_EQ(store.fake.references, 3u);
    }
    EXPECT_EQ(store.fake.references, 1u);

    StorageInterfaces named = openStorageInterfaces(qv::bxl::WideString(u"station7"));
    // The local flags 0x22 with the lowest bit added for the machine name.
    EXPECT_EQ(g_seen.block.words[1], 0x23u);
    EXPECT_EQ(g_seen.machine, u"station7");
}

TEST(OpenStorageInterfaces, ReleasesTheConfigurationWhenItsLockIsRefused)
{
    RecordingStore store;
    store.fake.refuseSynchronization = true;
    try {
        openStorageInterfaces(qv::bxl::WideString());
        FAIL() << "opened";
    } catch (const TQSException& e) {
        EXPECT_STREQ(e.what(), "Failed to get QEX Synchronize Interface: 0x80004002");
        EXPECT_EQ(e.getErrorCode(), int32_t(0x80004002));
        EXPECT_EQ(e.line, 69u);
    }
    // Only the fake's own reference is left, so the configuration already obtained was given back
    // on the way out.
    EXPECT_EQ(store.fake.references, 1u);
}

TEST(OpenStorageInterfaces, ReportsAMissingStore)
{
    const test::ModulesFolder missing("/nonexistent");
    // Stands outside the try: a missing store is expected to show only when it is opened.
    TQSAccessInitialize();
    try {
        openStorageInterfaces(qv::bxl::WideString());
        FAIL() << "opened";
    } catch (const TQSException& e) {
        EXPECT_STREQ(e.what(), "Failed to get QEX Configuration interface: 0x80004005");
        EXPECT_STREQ(e.file, "qv/rovova/config/tqs/TQSAccess");
        // Differs from the 69 of a refused lock, so the recorded place tells the two failures
        // apart.
        EXPECT_EQ(e.line, 62u);
    }
    TQSAccessFinalize();
}
