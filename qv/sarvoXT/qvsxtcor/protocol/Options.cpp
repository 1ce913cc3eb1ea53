#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qv::sarvoXT::XTCore {

namespace {
constexpr uint32_t I = OptionEntry::k_Integer;
constexpr uint32_t B = OptionEntry::k_Boolean;
/// A buffer must hold at least a message header and one more byte.
constexpr int32_t k_SmallestBuffer = 15;
/// The event queue must hold at least one event, counted as 512 bytes.
constexpr int32_t k_SmallestEventQueue = 512;
constexpr int32_t k_AnyValue = std::numeric_limits<int32_t>::min();
constexpr const char k_True[] = "true";

/// Only the word true, in any case, is true.
bool IsTrue(const std::string& text)
{
    if (text.size() != std::strlen(k_True))
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != k_True[i])
            return false;
    return true;
}
} // namespace

OptionEntry Options::configEntries_[k_OptionCount] = {
    {nullptr, 0, true, I, "Receiver_PrimaryBufferSize", "8192", k_SmallestBuffer},
    {nullptr, 0, true, I, "Xmitter_MaxBytesToEnqueue", "16777216", 0},
    {nullptr, 0, true, I, "XmitBufferFactory_BufferSize", "8192", k_SmallestBuffer},
    {nullptr, 0, true, I, "XmitBufferFactory_BuffersToCache", "5", 0},
    {nullptr, 0, true, I, "XmitBufferFactory_PruningTimerSecs", "5", 1},
    {nullptr, 0, true, I, "XmitBufferFactory_InitialReserveCount", "1024", 0},
    {nullptr, 0, true, I, "SarvoXT_NumWorkerThreads", "1", 1},
    {nullptr, 0, true, I, "SarvoXT_PortBase", "59110", k_AnyValue},
    {nullptr, 0, true, I, "SarvoXT_NumPortsToCheck", "100", k_AnyValue},
    {nullptr, 0, true, B, "TraceLog_LogTagNames", "False", 0},
    {nullptr, 0, true, I, "TraceLogBufferFactory_BufferSize", "2048", k_SmallestBuffer},
    {nullptr, 0, true, I, "TraceLogBufferFactory_BuffersToCache", "5", 0},
    {nullptr, 0, true, I, "TraceLogBufferFactory_PruningTimerSecs", "10", 1},
    {nullptr, 0, true, I, "TraceLogBufferFactory_InitialReserveCount", "128", 0},
    {nullptr, 0, true, I, "Connection_NewConnectionInactivityTimeout", "60", k_AnyValue},
    {nullptr, 0, true, I, "Connection_MsgQueueHighWaterMark", "65536", k_SmallestEventQueue},
    {nullptr, 0, true, I, "Connection_MsgQueueLowWaterMark", "65536", 0},
    {nullptr, 0, true, I, "Receiver_MaxBigBufferToCache", "16384", 0},
    {nullptr, 0, true, I, "Xmitter_FlushTimerMsecs", "10", 0},
    {nullptr, 0, true, B, "Receiver_CacheBigBuffers", "True", 0},
    {nullptr, 0, true, I, "Heartbeat_SendTimeoutSecs", "2", 1},
    {nullptr, 0, true, I, "Heartbeat_AbsenceDetectCount", "5", 1},
    {nullptr, 0, true, B, "TraceLog_WriteLogHeaderFooter", "False", 0},
    {nullptr, 0, true, I, "Connection_AuthMessageInactivitityTimeout", "60", k_AnyValue},
};

void Options::load(const Lookup& lookup)
{
    for (OptionEntry& row : configEntries_) {
        std::optional<std::string> found = lookup ? lookup(row.key) : std::nullopt;
        delete row.text;
        row.text = new std::string(found ? std::move(*found) : std::string(row.defaultText));
        if (row.type == OptionEntry::k_Integer) {
            row.integerValue = std::atoi(row.text->c_str());
            // A value the core cannot work with would make it loop, crash or never run.
            if (row.integerValue < row.minimum)
                row.integerValue = std::atoi(row.defaultText);
        } else {
            row.booleanValue = IsTrue(*row.text);
        }
    }
}

void Options::unload()
{
    for (OptionEntry& row : configEntries_) {
        delete row.text;
        row.text = nullptr;
    }
}

Options::~Options()
{
    unload();
}

} // namespace qv::sarvoXT::XTCore
