/*
 * Checks the message, error code and throw position that the exception types carry, both when they
 * are built directly and when they are caught through a base or returned by value.
 */
#include "qv/bxl/OperationExceptions.h"
#include "qv/bxl/ConfigurationException.h"

#include <gtest/gtest.h>

using namespace qv::bxl;
using namespace qv::bxl::exception;

TEST(OperationExceptions, TextsAndCodes)
{
    const InvalidOperation2 invalid("here.cpp", 7, "Attempt to save state when tqs::Object::getType != k_Monad");
    EXPECT_STREQ(invalid.what(), "Invalid operation: Attempt to save state when tqs::Object::getType != k_Monad");
    // The cast compares bit patterns, since a code with its top bit set is negative as a signed
    // 32-bit number.
    EXPECT_EQ(uint32_t(invalid.getErrorCode()), 0x8ABC700Eu);
    EXPECT_STREQ(InvalidOperation().what(), "Invalid operation");
    EXPECT_STREQ(NotFound().what(), "Not found");
    EXPECT_EQ(uint32_t(NotFound().getErrorCode()), 0x8ABC700Au);
    const Timeout timeout("lock.cpp", 9);
    EXPECT_STREQ(timeout.what(), "Operation timed out");
    EXPECT_EQ(uint32_t(timeout.getErrorCode()), 0x8ABC7003u);
    EXPECT_EQ(timeout.line, 9u);
}

TEST(OperationExceptions, ADetailedNotFoundCaughtAsItsBaseKeepsItsMessage)
{
    try {
        // The handler catches by reference, so the object stays a NotFound2 and what() still
        // includes the detail.
        throw NotFound2("store.cpp", 12, "node 4");
    } catch (const NotFound& e) {
        EXPECT_STREQ(e.what(), "Not found: node 4");
        EXPECT_EQ(uint32_t(e.getErrorCode()), 0x8ABC700Au);
        EXPECT_STREQ(e.file, "store.cpp");
    }
}

TEST(OperationExceptions, AConfigurationFailureAnswers42AndKeepsItsCause)
{
    const qv::tagger::config::ConfigurationException copy = [] {
        qv::tagger::config::ConfigurationException e("tqs.cpp", 3, "store failed", 0x80004005);
        return e;
    }();
    EXPECT_STREQ(copy.what(), "store failed");
    // getErrorCode answers 42, while the code passed in as the cause comes back through whatcode.
    EXPECT_EQ(copy.getErrorCode(), 42);
    EXPECT_EQ(copy.whatcode(), 0x80004005u);
}
