/*
 * Checks the reference templates against an in-memory fake that records the calls it gets, hands
 * out chosen references and fails on demand. The tests wrap the fake in a counted holder, call the
 * templates and then read the fake's records and reference counts, so a leaked or doubly released
 * reference shows up as a wrong number. The fakes live on the stack and start with one reference
 * of their own, so they are declared before the holders and elements that point at them.
 */
#include "FakeObject.h"

#include "qv/bxl/Exception.h"
#include "qv/rovova/config/tqs/GetReferenceArray.h"
#include "qv/rovova/config/tqs/_GetReference.h"
#include "qv/rovova/config/tqs/_SetReferenceArray.h"

#include <gtest/gtest.h>

using namespace qv::tagger::config::tqs;

namespace {

/// A model element as the templates need it: built from a holder, refusing an empty one.
struct Element
{
    explicit Element(const ItqsObjectPtr& object) : holder(object)
    {
        if (!object)
            throw qv::bxl::exception::InvalidArgument(__FILE__, __LINE__);
    }
    const ItqsObjectPtr& getInterface() const { return holder; }
    ItqsObjectPtr holder;
};

constexpr uint32_t kChildren = 0xEEC00008;
constexpr uint32_t kParent = 0x20C00007;

} // namespace

TEST(References, ArraysAppendInTheStoresOrderAndBalanceTheirReferences)
{
    test::FakeObject owner, a, b;
    const ItqsObjectPtr holder(&owner);
    std::vector<Element> elements;
    GetReferenceArray(holder, qv::bxl::Guid(), kChildren, elements);
    EXPECT_TRUE(elements.empty());
    // The call with capacity 0 reported no references, so no second call to fetch them followed.
    EXPECT_EQ(owner.capacities, (std::vector<uint32_t>{0})) << "only the counting call";

    owner.references_ = {&a, &b};
    // One element is put in beforehand to show that the results are appended: 1 + 2 = 3, with the
    // store's a and b at indexes 1 and 2.
    elements.emplace_back(ItqsObjectPtr(&b));
    GetReferenceArray(holder, qv::bxl::Guid(), kChildren, elements);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[1].holder.get(), &a);
    EXPECT_EQ(elements[2].holder.get(), &b);
    // One reference is the fake's own and one belongs to elements[1]; whatever was taken while
    // fetching must be released by now.
    EXPECT_EQ(a.references, 2u);
    elements.clear();
    EXPECT_EQ(a.references, 1u);
    EXPECT_EQ(b.references, 1u);

    SetReferenceArray(holder, kChildren, std::vector<Element>{Element(ItqsObjectPtr(&b)), Element(ItqsObjectPtr(&a))});
    SetReferenceArray(holder, kChildren, std::vector<Element>{});
    ASSERT_EQ(owner.setReferenceCalls.size(), 2u);
    EXPECT_EQ(owner.setReferenceCalls[0], (std::vector<ItqsObject*>{&b, &a}));
    EXPECT_TRUE(owner.setReferenceCalls[1].empty());
    EXPECT_EQ(owner.setReferenceBuffers, (std::vector<bool>{true, true})) << "an empty list is an array too";
}

TEST(References, FailuresAndMissingReferencesAreReported)
{
    test::FakeObject owner, a;
    const ItqsObjectPtr holder(&owner);
    // An unset reference raises NotFound, while a failing store call further down raises
    // TQSException, so callers can tell the two apart.
    EXPECT_THROW(GetReference<Element>(holder, kParent), qv::bxl::exception::NotFound);
    owner.reference = &a;
    EXPECT_EQ(GetReference<Element>(holder, kParent).holder.get(), &a);
    EXPECT_EQ(a.references, 1u);

    owner.references_ = {&a};
    owner.failure = int32_t(0x80004005);
    std::vector<Element> elements;
    try {
        GetReferenceArray(holder, qv::bxl::Guid(), kChildren, elements);
        FAIL() << "no failure";
    } catch (const TQSException& e) {
        EXPECT_STREQ(e.what(), "A CtqsException was encountered (0x80004005)");
        EXPECT_STREQ(e.file, "qv/rovova/config/tqs/GetReferenceArray");
    }
    EXPECT_THROW(GetReference<Element>(holder, kParent), TQSException);
    EXPECT_THROW(SetReferenceArray(holder, kChildren, elements), TQSException);
    // Back to the fake's own reference: the failed calls keep nothing.
    EXPECT_EQ(a.references, 1u);
}

TEST(References, ObjectsWithTheFastInterfaceAreReadByClassWithoutFallingBack)
{
    test::FakeObject owner, a;
    owner.offerFast = true;
    owner.references_ = {&a};
    const ItqsObjectPtr holder(&owner);
    const qv::bxl::Guid process{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    std::vector<Element> elements;
    GetReferenceArray(holder, process, kChildren, elements);
    ASSERT_EQ(elements.size(), 1u);
    // The class id is passed on both calls, the one that counts and the one that fetches.
    EXPECT_EQ(owner.fastClasses, (std::vector<qv::bxl::Guid>{process, process}));

    owner.fastResult = int32_t(0x80004005);
    // Cleared so that an entry found below could only come from a fall-back to the plain path.
    owner.capacities.clear();
    EXPECT_THROW(GetReferenceArray(holder, process, kChildren, elements), TQSException);
    EXPECT_TRUE(owner.capacities.empty()) << "the plain path is not tried";
    elements.clear();
    EXPECT_EQ(owner.references, 2u) << "the holder's own and the fast interface released";
}
