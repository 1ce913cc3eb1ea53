/*
 * Opens one item subscription at the real-time client for a variable and carries its reads and
 * writes. RequestRead and RequestWrite both go through Request, which builds the request record,
 * normalizes the URL, subscribes and reduces the client's statuses to the module's codes. The
 * subscription pointer decides what works afterwards: while it is null, writes and reads return
 * false. The owner has to call Release, since the destructor does not.
 */
#include "velnor/source/netvar/SarvoSubscription.h"

#include "qv/bxl/Exception.h"
#include "qv/bxl/SarvoURL.h"
#include "qv/bxl/VarData.h"
#include "velnor/source/netvar/NetVarCodes.h"
#include "velnor/source/netvar/NetVarState.h"

namespace {

/// The name under which the client reaches the machine the module runs on.
constexpr char16_t kLoopbackHost[] = u"localhost";
constexpr char16_t kBackslash = u'\\';

/// The client's statuses that tell that the item's address is wrong: two ranges and one code.
constexpr uint32_t kFirstUrlError = 0x8ABC0021;
constexpr uint32_t kLastUrlError = 0x8ABC0029;
constexpr uint32_t kUnresolvedUrl = 0x8ABC0030;
constexpr uint32_t kFirstLookupError = 0x8ABC0100;
constexpr uint32_t kLastLookupError = 0x8ABC0104;

// The status arrives signed, so it is compared as unsigned to match the constants. For example,
// 0x8ABC0025 lies in the first range and counts, while 0x8ABC002A lies between the ranges and does
// not.
bool IsAddressingFailure(int32_t status)
{
    const uint32_t s = uint32_t(status);
    return (s >= kFirstUrlError && s <= kLastUrlError) || s == kUnresolvedUrl ||
           (s >= kFirstLookupError && s <= kLastLookupError);
}

} // namespace

SarvoSubscription::~SarvoSubscription() = default;

int32_t SarvoSubscription::RequestRead(const qv::bxl::WideString& url, int32_t handle, bool timestamps)
{
    const qv::bxl::WideString copy(url);
    return Request(copy, handle, 0, 0, false, timestamps);
}

int32_t SarvoSubscription::RequestWrite(const qv::bxl::WideString& url, int32_t handle, uint32_t requestParam1,
                                        uint32_t requestParam2)
{
    const qv::bxl::WideString copy(url);
    return Request(copy, handle, requestParam1, requestParam2, true, false);
}

SarvoItemRequest SarvoSubscription::MakeRequest(uint32_t requestParam1, uint32_t requestParam2, bool write,
                                                bool timestamps)
{
    using namespace sarvo_request;
    SarvoItemRequest request;
    // A zero parameter counts as not given: with requestParam1 = 5 and requestParam2 = 0 the mask
    // is kMaskBase | kMaskParam1, though both values are still copied into the record.
    request.mask = kMaskBase | (requestParam1 ? kMaskParam1 : 0) | (requestParam2 ? kMaskParam2 : 0);
    request.access =
        uint16_t(kAccessBase + (timestamps ? kAccessTimestamps : 0) + (write ? kAccessWrite : kAccessRead));
    request.param1 = requestParam1;
    request.param2 = requestParam2;
    request.last = 0;
    return request;
}

// A machine URL passes through in its parsed text form. A local-machine URL is rebuilt as a
// machine URL whose first element is the loopback host, followed by the elements of the original.
// Any other type raises SyntaxError, which Request answers with 54.
qv::bxl::WideString SarvoSubscription::NormalizeUrl(const qv::bxl::WideString& url)
{
    const qv::bxl::SarvoURL parsed(url);
    switch (parsed.type()) {
    case qv::bxl::SarvoURL::k_machine: return parsed.toString();
    case qv::bxl::SarvoURL::k_localMachine: {
        qv::bxl::SarvoURL machine;
        machine.setType(qv::bxl::SarvoURL::k_machine);
        machine.append(qv::bxl::SarvoURL::Element(kBackslash, qv::bxl::WideString(kLoopbackHost)));
        machine.append(parsed, kBackslash);
        return machine.toString();
    }
    default:
        throw qv::bxl::exception::SyntaxError(__FILE__, __LINE__,
                                              qv::bxl::WideString(u"SyntaxError: Invalid SarvoURL type"));
    }
}

int32_t SarvoSubscription::Request(const qv::bxl::WideString& url, int32_t handle, uint32_t requestParam1,
                                   uint32_t requestParam2, bool write, bool timestamps)
{
    const SarvoItemRequest request = MakeRequest(requestParam1, requestParam2, write, timestamps);
    try {
        const qv::bxl::WideString text = NormalizeUrl(url);
        ISarvoRealTime& client = NetVarState::Instance().GetClient();
        const int32_t status = client.Subscribe(text.c_str(), handle, &request, &m_subscription);
        // Tested before the general check, because these statuses are negative too and would
        // otherwise be reported as 42 instead of 54.
        if (IsAddressingFailure(status))
            return netvar_code::kBadAddress;
        // A status that is not negative is not enough: without a subscription pointer, later reads
        // and writes could not work.
        if (status < 0 || !m_subscription)
            return netvar_code::kFailed;
        return netvar_code::kSuccess;
    } catch (const qv::bxl::exception::SyntaxError&) {
        return netvar_code::kBadAddress;
    } catch (const NullPtrException&) {
        return netvar_code::kFailed;
    }
}

// Can be called again or without a subscription, because the pointer is nulled after the first
// release. Variable::Shutdown relies on this after an Init that failed before subscribing.
void SarvoSubscription::Release()
{
    if (m_subscription) {
        m_subscription->Release();
        m_subscription = nullptr;
    }
}

bool SarvoSubscription::Write(const VarData* value)
{
    if (!value || !m_subscription)
        return false;
    return m_subscription->Write(value) >= 0;
}

bool SarvoSubscription::ReadValue(VarData* out)
{
    if (!m_subscription || !out)
        return false;
    uint32_t mask = 0;
    uint32_t quality = 0;
    _FILETIME time;
    // The read can succeed without delivering a value, so the mask has to confirm it before `out`
    // counts as filled.
    return m_subscription->Read(&mask, out, &quality, &time) >= 0 && (mask & sarvo_data::kValue);
}

bool SarvoSubscription::ReadTime(_FILETIME* out)
{
    if (!m_subscription || !out)
        return false;
    uint32_t mask = 0;
    uint32_t quality = 0;
    // The client's Read delivers value and time together; the value is only a placeholder here and
    // is dropped.
    VarData value;
    return m_subscription->Read(&mask, &value, &quality, out) >= 0 && (mask & sarvo_data::kTimestamp);
}
