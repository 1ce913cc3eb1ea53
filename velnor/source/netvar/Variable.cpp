/*
 * Moves values between the engine's buffers and the real-time client, for four kinds: read or
 * write, each through a FIFO or a single point. On the read side, a client callback reaches
 * WriteToNBStructure, which converts the value into m_buffer and copies that to the engine. On the
 * write side, ReadFromNBStructure takes engine data into m_buffer and sends it through the
 * subscription. A variable is constructed, then started with Init, and must go through Shutdown
 * before it is deleted, even when Init failed.
 */
#include "velnor/source/netvar/Variable.h"

#include "qv/bxl/AbsTime.h"
#include "qv/bxl/VarData.h"
#include "velnor/qv/rovova/wb/qualityerror/QualityError.h"
#include "velnor/source/netvar/NetVarState.h"
#include "velnor/source/netvar/VariablePoller.h"
#include "velnor/source/netvar/VariableTable.h"

#include <limits>
#include <new>

namespace quality = qv::tagger::wb::qualityerror;

namespace {

/// FILETIME intervals from 1601-01-01 to 1904-01-01 UTC, and per second.
constexpr int64_t kFileTime1904 = 95616288000000000;
constexpr int64_t kFileTimePerSecond = 10000000;

} // namespace

// The result is 64 bits wide so that the constructor can recognize a size that does not fit in 32
// bits.
uint64_t VariableTypeSize(uint32_t type, uint32_t p1, uint32_t p2)
{
    return wirebench::NBTypeSize(type, p1, p2);
}

// Leaves `out` untouched if either pointer is null.
void FileTimeToWBTime(wirebench::WBTime* out, const _FILETIME* in)
{
    if (!out || !in)
        return;
    const int64_t t = int64_t((uint64_t(in->dwHighDateTime) << 32) | in->dwLowDateTime) - kFileTime1904;
    // Whole seconds and remainder are split as integers first, because present-day interval counts
    // exceed the 53 bits a double holds exactly. With t = 25000000 this gives 2 seconds and a
    // fraction of 0.5.
    const double seconds = double(t / kFileTimePerSecond);
    const double fraction = double(t % kFileTimePerSecond) / double(kFileTimePerSecond);
    const qv::bxl::AbsTime time(seconds, fraction);
    out->seconds = time.integerPart();
    out->fraction = time.fractionBits();
}

// Variable.

Variable::Variable(const EngineBuffer& engine, const qv::bxl::WideString& url, uint32_t bufferRef1, uint32_t bufferRef2,
                   uint32_t type, uint32_t p1, uint32_t p2)
    : m_typeParam1(p1), m_typeParam2(p2), m_type(type), m_bufferRef1(bufferRef1), m_bufferRef2(bufferRef2), m_url(url),
      m_engine(engine), m_handle(VariableTable::Instance().Add(this))
{
    const uint64_t size = VariableTypeSize(type, p1, p2);
    // A constructor cannot return a code, so an oversized type is only noted here and refused by
    // Init. A size of 4294967296 bytes, for example, sets m_sizeFits to false and m_size to 0.
    m_sizeFits = size <= std::numeric_limits<uint32_t>::max();
    m_size = m_sizeFits ? uint32_t(size) : 0;
}

// Does not end the subscription: Shutdown does that beforehand, while the object is still complete
// and WriteVariable's part of it can run.
Variable::~Variable()
{
    VariableTable::Instance().Remove(m_handle);
}

int32_t Variable::Init()
{
    m_qualityHigh = 0;
    m_qualityLow = 0;
    m_qualityStatus = 0;
    if (!m_sizeFits)
        return netvar_code::kNoMemory;
    // A size of 0 still gives a non-null pointer, so a null m_buffer means that Init did not get
    // this far or that Shutdown has run.
    m_buffer.reset(new (std::nothrow) uint8_t[m_size]);
    return m_buffer ? netvar_code::kSuccess : netvar_code::kNoMemory;
}

// The subscription ends first, because its callbacks use both m_buffer and the engine's buffer.
// Only then can the two be removed.
void Variable::Shutdown()
{
    m_subscription.Release();
    m_buffer.reset();
    m_engine.remove(m_bufferRef1, m_bufferRef2);
}

void Variable::WriteErrorCode(int32_t code)
{
    m_engine.storeErrorCode(m_bufferRef1, m_bufferRef2, code);
}

// A code of -100 is stored as 100 when the quality is good and as -100 when it is bad; 0 stays 0.
// The negation is done in unsigned arithmetic, where even the lowest 32-bit value does not
// overflow.
void Variable::UpdateQuality(uint64_t quality, uint32_t status)
{
    const bool good = quality::IsQualityGood(quality, status);
    const int32_t code = quality::SarvoQualityToWBErrorCode(quality, status);
    // A good quality reports its code as a warning, a bad one as an error.
    WriteErrorCode(good ? int32_t(0u - uint32_t(code)) : code);
    // Stored only now: a FIFO's overflow warning above is judged by the quality before this update.
    m_qualityHigh = uint32_t(quality >> 32);
    m_qualityLow = uint32_t(quality);
    m_qualityStatus = int32_t(status);
}

// Read kinds.

ReadVariable::ReadVariable(const EngineBuffer& engine, const qv::bxl::WideString& url, uint32_t bufferRef1,
                           uint32_t bufferRef2, uint32_t type, bool timestamps, uint32_t p1, uint32_t p2)
    : Variable(engine, url, bufferRef1, bufferRef2, type, p1, p2), m_timestamps(timestamps)
{}

int32_t ReadVariable::Init()
{
    // The staging buffer has to exist before the request, since the client can deliver data once
    // subscribed and Stage drops whatever arrives while m_buffer is null.
    const int32_t status = Variable::Init();
    if (status != netvar_code::kSuccess)
        return status;
    return m_subscription.RequestRead(m_url, handle(), m_timestamps);
}

// Takes what the callback supplied and reads the rest through the subscription. Only a missing
// value makes it fail; wbTime keeps the caller's zeroes if no timestamps are wanted or none can be
// read.
bool ReadVariable::GetValueAndTime(const VarData* value, const _FILETIME* time, VarData& localValue,
                                   wirebench::WBTime& wbTime)
{
    if (value)
        localValue = *value;
    else if (!m_subscription.ReadValue(&localValue))
        return false;
    if (!m_timestamps)
        return true;
    _FILETIME localTime;
    if (time)
        localTime = *time;
    else if (!m_subscription.ReadTime(&localTime))
        return true; // the engine gets the zeroed time
    FileTimeToWBTime(&wbTime, &localTime);
    return true;
}

// Leaves the converted value in m_buffer for the caller to pass to the engine. False means that
// the buffer must not be used, because there was no value or its conversion failed.
bool ReadVariable::Stage(const VarData* value, const _FILETIME* time, wirebench::WBTime& wbTime)
{
    VarData local;
    // Without a value nothing reaches the engine.
    if (!m_buffer || !GetValueAndTime(value, time, local, wbTime))
        return false;
    return ConvertToNBStructure(m_buffer.get(), &local, m_type, m_size, m_typeParam1, m_typeParam2) == 0;
}

FifoReadVariable::FifoReadVariable(const qv::bxl::WideString& url, uint32_t bufferRef1, uint32_t bufferRef2,
                                   uint32_t type, bool timestamps, uint32_t p1, uint32_t p2)
    : ReadVariable(kFifoBuffer, url, bufferRef1, bufferRef2, type, timestamps, p1, p2)
{}

void FifoReadVariable::WriteToNBStructure(const VarData* value, const _FILETIME* time)
{
    wirebench::WBTime wbTime{};
    if (!Stage(value, time, wbTime))
        return;
    // The flag is taken over only from a successful write; after a failed one the previous
    // overflow state stands.
    uint32_t overflowed = 0;
    if (WBNBFIFOWriteInternal(m_bufferRef1, m_bufferRef2, m_timestamps, m_buffer.get(), &wbTime, &overflowed, false) ==
        0)
        SetOverflowed(overflowed != 0);
}

// Remembers the code even while an overflow warning covers it, so that it can be restored later. A
// repeated code causes no store in the engine.
void FifoReadVariable::WriteErrorCode(int32_t code)
{
    if (code == m_lastCode)
        return;
    m_lastCode = code;
    RefreshStoredError();
}

void FifoReadVariable::SetOverflowed(bool overflowed)
{
    if (overflowed == m_overflowed)
        return;
    m_overflowed = overflowed;
    RefreshStoredError();
}

// Chooses between two competing reports for the one error slot. With m_lastCode 0 and good
// quality, an overflow stores 1950678981, and the next write without overflow brings back 0. With
// bad quality m_lastCode stays in place, so the warning cannot hide an error.
void FifoReadVariable::RefreshStoredError()
{
    const uint64_t quality = (uint64_t(m_qualityHigh) << 32) | m_qualityLow;
    const bool overflowWarning = m_overflowed && quality::IsQualityGood(quality, uint32_t(m_qualityStatus));
    Variable::WriteErrorCode(overflowWarning ? netvar_code::kReadBufferOverflowed : m_lastCode);
}

SPReadVariable::SPReadVariable(const qv::bxl::WideString& url, uint32_t bufferRef1, uint32_t bufferRef2, uint32_t type,
                               bool timestamps, uint32_t p1, uint32_t p2)
    : ReadVariable(kSinglePointBuffer, url, bufferRef1, bufferRef2, type, timestamps, p1, p2)
{}

void SPReadVariable::WriteToNBStructure(const VarData* value, const _FILETIME* time)
{
    wirebench::WBTime wbTime{};
    if (Stage(value, time, wbTime))
        WBNBSinglePointWriteInternal(m_bufferRef1, m_bufferRef2, m_timestamps, m_buffer.get(), &wbTime, false);
}

// Write kinds.

WriteVariable::WriteVariable(const EngineBuffer& engine, const qv::bxl::WideString& url, uint32_t bufferRef1,
                             uint32_t bufferRef2, uint32_t type, uint32_t p1, uint32_t p2, uint32_t requestParam1,
                             uint32_t requestParam2)
    : Variable(engine, url, bufferRef1, bufferRef2, type, p1, p2), m_requestParam2(requestParam2),
      m_requestParam1(requestParam1)
{}

// Joining the poller comes last, because polling needs both the staging buffer and the
// subscription. If it fails, NetVarState::Subscribe calls Shutdown, which releases the
// subscription again.
int32_t WriteVariable::Init()
{
    int32_t status = Variable::Init();
    if (status != netvar_code::kSuccess)
        return status;
    status = m_subscription.RequestWrite(m_url, handle(), m_requestParam1, m_requestParam2);
    if (status != netvar_code::kSuccess)
        return status;
    // Without a polling thread nothing would ever be written.
    if (!NetVarState::Instance().GetPoller().AddVariable(this))
        return netvar_code::kNoMemory;
    return netvar_code::kSuccess;
}

void WriteVariable::Shutdown()
{
    // FindPoller is used because GetPoller would throw when there is no poller, and the base
    // cleanup below would be skipped. The removal has to precede that cleanup, as the last poll
    // still needs the buffer and the subscription.
    if (VariablePoller* poller = NetVarState::Instance().FindPoller())
        poller->RemoveVariable(this); // polls once more, so the engine's last value reaches the server
    Variable::Shutdown();
}

// Sends what the caller has just read into m_buffer; a value that cannot be converted is not sent.
void WriteVariable::WriteStaged()
{
    VarData local;
    if (ConvertToVarData(&local, m_buffer.get(), m_type, m_size, m_typeParam1, m_typeParam2) == 0)
        m_subscription.Write(&local);
}

FifoWriteVariable::FifoWriteVariable(const qv::bxl::WideString& url, uint32_t bufferRef1, uint32_t bufferRef2,
                                     uint32_t type, uint32_t p1, uint32_t p2, uint32_t requestParam1,
                                     uint32_t requestParam2)
    : WriteVariable(kFifoBuffer, url, bufferRef1, bufferRef2, type, p1, p2, requestParam1, requestParam2)
{}

// Drains the FIFO in one call: with three values queued it writes three times, and the fourth read
// reports empty and ends the loop. A failed read ends it too.
void FifoWriteVariable::ReadFromNBStructure()
{
    if (!m_buffer)
        return;
    for (;;) {
        uint32_t empty = 0;
        if (WBNBFIFOReadInternal(m_bufferRef1, m_bufferRef2, 0, m_buffer.get(), nullptr, &empty, false) != 0 || empty)
            return;
        WriteStaged();
    }
}

SPWriteVariable::SPWriteVariable(const qv::bxl::WideString& url, uint32_t bufferRef1, uint32_t bufferRef2,
                                 uint32_t type, uint32_t p1, uint32_t p2, uint32_t requestParam1,
                                 uint32_t requestParam2)
    : WriteVariable(kSinglePointBuffer, url, bufferRef1, bufferRef2, type, p1, p2, requestParam1, requestParam2)
{}

// Sends at most one value per call, and only if the engine has written since the last read;
// without the isNew test each poll would send the same value again.
void SPWriteVariable::ReadFromNBStructure()
{
    if (!m_buffer)
        return;
    uint32_t empty = 0;
    uint32_t isNew = 0;
    if (WBNBSinglePointReadInternal(m_bufferRef1, m_bufferRef2, 0, m_buffer.get(), nullptr, &empty, &isNew, false) ==
            0 &&
        !empty && isNew)
        WriteStaged();
}
