/*
 * Checks that reference-counted objects are destroyed once and at the right moment under four
 * counting policies. Thing adds one to g_deleted in its destructor, SmartPtr holders come and go,
 * and the tests read the counter between the steps. The counter is shared, so each test first sets
 * it to 0.
 */
#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace qv::bxl;

namespace {

class IThing : public RefCountedInterface<IThing>
{
public:
    virtual int value() const = 0;
};

int g_deleted = 0;

// Policy decides how the count is kept. Implementation can be swapped for the variant whose
// constructor takes a lock, which the inherited constructors pass on.
template <typename Policy, template <typename, typename> class Implementation = RefCountedImplementation>
class Thing : public Implementation<IThing, Policy>
{
public:
    using Implementation<IThing, Policy>::Implementation;
    ~Thing() override { ++g_deleted; }
    int value() const override { return 7; }
};

using SafeThing = Thing<RefCountedThreadSafePolicy>;

} // namespace

TEST(SmartPtr, DeletesOnceWhenTheLastHolderGoes)
{
    g_deleted = 0;
    {
        SmartPtr<IThing> first(new SafeThing);
        {
            const SmartPtr<IThing> second(first);
            EXPECT_EQ(second->value(), 7);
        }
        EXPECT_EQ(g_deleted, 0);
        // Self-assignment must not drop the last reference before taking it again, or the object
        // would be gone.
        first = first;
        SmartPtr<IThing> empty, other;
        empty = other;
        EXPECT_FALSE(empty);
        EXPECT_EQ(g_deleted, 0);
        // The move hands the reference over and leaves first null, so the object lives until moved
        // goes.
        SmartPtr<IThing> moved(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(g_deleted, 0);
    }
    EXPECT_EQ(g_deleted, 1);
}

TEST(SmartPtr, AssignmentTakesTheNewReferenceBeforeDroppingTheOld)
{
    g_deleted = 0;
    SmartPtr<IThing> a(new Thing<RefCountedThreadUnsafePolicy>);
    SmartPtr<IThing> b(new Thing<RefCountedThreadUnsafePolicy>);
    // The first object loses its holder here. The second now has two, so resetting b deletes
    // nothing.
    a = b;
    EXPECT_EQ(g_deleted, 1);
    b.reset();
    EXPECT_EQ(g_deleted, 1);
    a = nullptr;
    EXPECT_EQ(g_deleted, 2);
}

TEST(RefCounted, AStaticObjectSurvivesAnyNumberOfReleases)
{
    g_deleted = 0;
    {
        Thing<RefCountedStaticPolicy> thing;
        for (int i = 0; i < 5; ++i)
            thing.release();
        // held is destroyed before thing, in reverse order of declaration; a delete from it would
        // hit an object on the stack.
        SmartPtr<IThing> held(&thing);
    }
    EXPECT_EQ(g_deleted, 1); // by its own scope, not by counting
}

TEST(RefCounted, ALockingPolicyDeletesUnderTheSharedLockAndLeavesItUsable)
{
    g_deleted = 0;
    // Declared before the pointers so that it outlives both objects, which count under it.
    qv::bxl::osdep::CriticalSection shared;
    using Locked = Thing<RefCountedCriticalSectionPolicy, RefCountedImplementationEx>;
    SmartPtr<IThing> one(new Locked(&shared));
    SmartPtr<IThing> two(new Locked(&shared));
    one.reset();
    EXPECT_EQ(g_deleted, 1);
    EXPECT_FALSE(shared.isLockedByCaller());
    EXPECT_TRUE(shared.tryLock());
    shared.unlock();
    two.reset();
    EXPECT_EQ(g_deleted, 2);
}

TEST(RefCounted, ThreadSafeCountingDeletesExactlyOnce)
{
    g_deleted = 0;
    auto* thing = new SafeThing;
    SmartPtr<IThing> root(thing);
    std::vector<std::thread> threads;
    // Each thread's copy of root is made before the reset below, so the count cannot reach zero
    // while a thread still copies.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([root] {
            for (int i = 0; i < 10000; ++i) {
                SmartPtr<IThing> copy(root);
            }
        });
    root.reset();
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(g_deleted, 1);
}
