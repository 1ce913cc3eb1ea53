/*
 * Plays the real-time client library, logging what the module asks and giving the answers a test
 * has chosen. NewSarvoRealTime hands out one static client and keeps the module's receiver,
 * through which tests call back. Subscribe logs the request and may create a subscription, which
 * stays listed in the shared State until its last Release.
 */
#include "tests/velnor/netvar/FakeRealTime.h"

#include <algorithm>

namespace fake {
namespace {

// A static object, so its counts are nominal: Release frees nothing here but lets go of the
// receiver.
class Client final : public ISarvoRealTime
{
public:
    int32_t QueryInterface(const qv::bxl::Guid&, void** object) override
    {
        *object = nullptr;
        return int32_t(0x80004002);
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override
    {
        State& state = Get();
        std::lock_guard lock(state.mutex);
        ++state.released;
        // Gives back the reference taken in NewSarvoRealTime; clearing the pointer keeps a second
        // Release from doing so again.
        if (state.receiver)
            state.receiver->Release();
        state.receiver = nullptr;
        return 0;
    }
    int32_t Subscribe(const char16_t* url, int32_t handle, const SarvoItemRequest* record,
                      ISarvoRealTimeSubscription** out) override
    {
        State& state = Get();
        std::lock_guard lock(state.mutex);
        // Logged before the answer is chosen, so refused subscribes show up too.
        state.requests.push_back({url, handle, *record});
        // Independent of the status, so a test can pair success with no subscription.
        if (state.handOut) {
            auto* subscription = new Subscription;
            subscription->handle = handle;
            state.subscriptions.push_back(subscription);
            *out = subscription;
        }
        return state.subscribeStatus;
    }
};

Client s_client;

} // namespace

State& Get()
{
    static State state;
    return state;
}

Subscription* State::find(int32_t handle)
{
    std::lock_guard lock(mutex);
    auto it =
        std::find_if(subscriptions.begin(), subscriptions.end(), [&](Subscription* s) { return s->handle == handle; });
    return it == subscriptions.end() ? nullptr : *it;
}

void State::forgetWhatWasAsked()
{
    std::lock_guard lock(mutex);
    failCreate = false;
    subscribeStatus = 0;
    handOut = true;
    created = released = startups = cleanups = subscriptionsReleased = 0;
    requests.clear();
    writes.clear();
}

int32_t Subscription::QueryInterface(const qv::bxl::Guid&, void** object)
{
    *object = nullptr;
    return int32_t(0x80004002);
}

uint32_t Subscription::Release()
{
    const uint32_t left = --count;
    if (left == 0) {
        State& state = Get();
        std::lock_guard lock(state.mutex);
        ++state.subscriptionsReleased;
        // Unlisted under the lock before the delete, so find cannot return a freed object.
        std::erase(state.subscriptions, this);
        delete this;
    }
    return left;
}

int32_t Subscription::Write(const VarData* value)
{
    State& state = Get();
    std::lock_guard lock(state.mutex);
    // Logged as a double whatever the variable's type: an int16 of -300 appears as -300.0.
    state.writes.push_back(value->toDouble());
    return 0;
}

int32_t Subscription::Read(uint32_t* mask, VarData* value, uint32_t* quality, _FILETIME* time)
{
    *mask = readMask;
    *value = readValue;
    *quality = 0;
    *time = readTime;
    return 0;
}

} // namespace fake

int32_t NewSarvoRealTime(uint32_t, ISarvoRealTimeReceiver2* receiver, ISarvoRealTime** client)
{
    fake::State& state = fake::Get();
    std::lock_guard lock(state.mutex);
    if (state.failCreate)
        return 0;
    void* held = nullptr;
    // Called for the reference it adds; the pointer kept is the one passed in.
    receiver->QueryInterface(IID_ISARVOREALTIMERECEIVER2, &held);
    state.receiver = receiver;
    ++state.created;
    *client = &fake::s_client;
    return 1;
}

int32_t SarvoSocketStartup()
{
    ++fake::Get().startups;
    return 0;
}

int32_t SarvoSocketCleanup()
{
    ++fake::Get().cleanups;
    return 0;
}
