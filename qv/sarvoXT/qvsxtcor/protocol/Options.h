// The core's 24 tuning values, read once from section "sarvoXT" of "/qv-rt.ini" into one table that every part of
// the core reads by row.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qv::sarvoXT::XTCore {

/// The rows, in table order.
enum class Option : uint32_t
{
    Receiver_PrimaryBufferSize,
    Xmitter_MaxBytesToEnqueue,
    XmitBufferFactory_BufferSize,
    XmitBufferFactory_BuffersToCache,
    XmitBufferFactory_PruningTimerSecs,
    XmitBufferFactory_InitialReserveCount,
    SarvoXT_NumWorkerThreads,
    SarvoXT_PortBase,
    SarvoXT_NumPortsToCheck,
    TraceLog_LogTagNames,
    TraceLogBufferFactory_BufferSize,
    TraceLogBufferFactory_BuffersToCache,
    TraceLogBufferFactory_PruningTimerSecs,
    TraceLogBufferFactory_InitialReserveCount,
    Connection_NewConnectionInactivityTimeout,
    Connection_MsgQueueHighWaterMark,
    Connection_MsgQueueLowWaterMark,
    Receiver_MaxBigBufferToCache,
    Xmitter_FlushTimerMsecs,
    Receiver_CacheBigBuffers,
    Heartbeat_SendTimeoutSecs,
    Heartbeat_AbsenceDetectCount,
    TraceLog_WriteLogHeaderFooter,
    Connection_AuthMessageInactivitityTimeout,
};

inline constexpr uint32_t k_OptionCount = 24;

/// The file and section the options are read from.
inline constexpr char k_OptionsFile[] = "/qv-rt.ini";
inline constexpr char k_OptionsSection[] = "sarvoXT";

struct OptionEntry
{
    static constexpr uint32_t k_Integer = 1;
    static constexpr uint32_t k_Boolean = 2;

    /// The value as read, or the default; null until the table is loaded.
    std::string* text;
    int32_t integerValue;
    bool booleanValue;
    uint32_t type;
    const char* key;
    const char* defaultText;
    /// The least and the greatest value the core can work with; another gives the default.
    int32_t minimum;
    int32_t maximum;
};

class Options
{
public:
    /// Reads "/qv-rt.ini".
    Options();
    virtual ~Options();
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    /// The module's options, loaded on the first call.
    static Options* instance();

    /// Fills every row from `lookup`, which answers a key's text or nothing; replaces the texts of an earlier load.
    /// A value that the core cannot work with, or a range of listening ports that runs past the last port, is told
    /// to `report` with what is used in its place.
    using Lookup = std::function<std::optional<std::string>(const char* key)>;
    using Report = std::function<void(const char* key, const std::string& text, const std::string& problem,
                                      const std::string& instead)>;
    static void load(const Lookup& lookup, const Report& report = {});
    /// Fills every row from section "sarvoXT" of "/qv-rt.ini", read as every other reader of the file reads it: a line
    /// that it leaves out is left out here too, and the rest taken. A value used in place of the file's is said once,
    /// with its line.
    static void loadFile();
    /// Frees the texts; the values stay.
    static void unload();

    static int32_t integer(Option row) { return configEntries_[uint32_t(row)].integerValue; }
    static bool boolean(Option row) { return configEntries_[uint32_t(row)].booleanValue; }
    static const OptionEntry& entry(Option row) { return configEntries_[uint32_t(row)]; }

    static OptionEntry configEntries_[k_OptionCount];
};

} // namespace qv::sarvoXT::XTCore
