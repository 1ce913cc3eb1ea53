// A real-time client that records what the module asks of it, so tests can answer and call back as a server would.
#pragma once

#include "hosts/realtime/SarvoRealTime.h"
#include "qv/bxl/VarData.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace fake {

class Subscription final : public ISarvoRealTimeSubscription
{
public:
    int32_t QueryInterface(const qv::bxl::Guid&, void** object) override;
    uint32_t AddRef() override { return ++count; }
    uint32_t Release() override;
    int32_t Write(const VarData* value) override;
    int32_t GetState() override { return 0; }
    int32_t Read(uint32_t* mask, VarData* value, uint32_t* quality, _FILETIME* time) override;

    std::atomic<uint32_t> count{1};
    int32_t handle = 0;
    // What Read answers.
    uint32_t readMask = 0;
    VarData readValue;
    _FILETIME readTime;
};

struct Request
{
    std::u16string url;
    int32_t handle;
    SarvoItemRequest record;
};

/// The one client of the process, and what the module did with it.
struct State
{
    std::mutex mutex;
    bool failCreate = false;
    int32_t subscribeStatus = 0;
    bool handOut = true;
    ISarvoRealTimeReceiver2* receiver = nullptr;
    int created = 0;
    int released = 0;
    int startups = 0;
    int cleanups = 0;
    int subscriptionsReleased = 0;
    std::vector<Request> requests;
    std::vector<Subscription*> subscriptions;
    std::vector<double> writes;

    /// The subscription made for the handle, or null.
    Subscription* find(int32_t handle);

    /// Answers as a client that nobody has asked anything yet, and forgets what earlier tests asked. The receiver
    /// and the subscriptions still held are the module's and stay.
    void forgetWhatWasAsked();
};

State& Get();

} // namespace fake
