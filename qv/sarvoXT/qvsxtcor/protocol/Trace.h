// The core's trace facility: lines under numbered tags that the trace configuration enables, and error lines that
// are always written. A line under a disabled tag costs one bounds check and one table read.
#pragma once

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>

/// One tag of the trace configuration.
struct TraceTag
{
    static constexpr uint32_t k_NameSize = 128;

    virtual ~TraceTag() = default;

    char name[k_NameSize] = {};
    int32_t tagNumber = 0;
    bool enabled = false;
};

namespace qv::sarvoXT::XTCore {

/// The tags that the core's components trace under; the configuration names and enables them.
enum TraceTagNumber : int
{
    k_TagConnectionManagerFn = 1,
    k_TagConnectionManager = 2,
    k_TagConnectionFn = 3,
    k_TagConnection = 4,
    k_TagPeerHandlerFn = 5,
    k_TagPeerHandler = 6,
    k_TagAdvertisingFn = 7,
    k_TagAdvertising = 8,
    k_TagReceiverFn = 11,
    k_TagReceiver = 12,
    k_TagSocketManagerFn = 13,
    k_TagSocketManager = 14,
    k_TagServiceRegistryFn = 15,
    k_TagServiceRegistry = 16,
    k_TagServiceRecordFn = 17,
    k_TagServiceRecord = 18,
    k_TagMessageProcessorFn = 19,
    k_TagSocketFn = 21,
    k_TagSocketLife = 22,
    k_TagSocketSend = 23,
    k_TagSocketReceive = 24,
    k_TagReceiverLength = 25,
    k_TagFlowControl = 27,
    k_TagControlMessages = 28,
    k_TagListening = 29,
    k_TagConnectionDump = 30,
    k_TagConnectionEvents = 31,
    k_TagConnectorFn = 32,
    k_TagConnector = 33,
    k_TagConnectionStateFn = 34,
    k_TagDialOut = 35,
    k_TagConnectionEventFn = 36,
    k_TagClientTimerFn = 38,
    k_TagClientTimer = 39,
    k_TagHeartbeat = 40,
    k_TagSessionManagerFn = 41,
    k_TagSessionManager = 42,
    k_TagSessionFn = 43,
    k_TagSession = 44,
    k_TagOptions = 46,
};

inline constexpr int k_TraceTagCount = 128;
/// The size of a formatted message and of a producer line, terminator included.
inline constexpr uint32_t k_TraceLineSize = 2048;
inline constexpr uint32_t k_LogFileNameSize = 256;

/// The tags read from the trace configuration. Written only while the logger initialises, before the core's threads
/// exist; read without a lock afterwards.
class TraceTagTable
{
public:
    TraceTagTable() = default;
    TraceTagTable(const TraceTagTable&) = delete;
    TraceTagTable& operator=(const TraceTagTable&) = delete;
    ~TraceTagTable() { clear(); }

    void clear();
    /// Applies one line of the configuration. A line that names the log file copies the name into `logFile`, cut to
    /// fit, and defines no tag.
    void applyLine(const char* line, char (&logFile)[k_LogFileNameSize]);
    /// Reads the configuration to its end.
    void load(std::FILE* file, char (&logFile)[k_LogFileNameSize]);

    /// The number is compared unsigned, so negative ones are outside.
    bool enabled(int tag) const { return unsigned(tag) < unsigned(k_TraceTagCount) && enabled_[tag]; }
    /// "<unknown tag>" for an undefined tag.
    const char* name(int tag) const;
    /// One line per defined tag, in tag order.
    void dump(std::FILE* out) const;

    bool logTagNames = true;

private:
    void define(int tag, const char* name, bool enabled);

    TraceTag* tags_[k_TraceTagCount] = {};
    bool enabled_[k_TraceTagCount] = {};
};

/// The module's one table.
TraceTagTable& traceTags();

/// Receives each producer line with the moment it was produced; the logger installs it while it runs.
using TraceLineSink = void (*)(const char* line, const timespec& produced);
void setTraceLineSink(TraceLineSink sink);

bool traceEnabled(int tag);
const char* GetTagName(int tag);
void TraceLog(int tag, const char* function, const char* format, ...) __attribute__((format(printf, 3, 4)));
/// Written whatever the tags say.
void TraceError(const char* function, const char* format, ...) __attribute__((format(printf, 2, 3)));
void TraceLogV(int tag, const char* function, const char* format, va_list arguments);
void TraceErrorV(const char* function, const char* format, va_list arguments);

/// Traces "In" on construction and "Out" on destruction, when its tag is enabled.
class FunctionTrace
{
public:
    FunctionTrace() = default;
    FunctionTrace(int tag, const char* function) : function_(function), tag_(tag) { line("In"); }
    ~FunctionTrace() { line("Out"); }
    FunctionTrace(const FunctionTrace&) = delete;
    FunctionTrace& operator=(const FunctionTrace&) = delete;

private:
    /// Leaves errno as it found it: a scope closes after a write has set errno for its caller to read.
    void line(const char* text) const
    {
        if (!function_ || !traceEnabled(tag_))
            return;
        const int saved = errno;
        TraceLog(tag_, function_, "%s", text);
        errno = saved;
    }

    const char* function_ = nullptr;
    int tag_ = 0;
};

} // namespace qv::sarvoXT::XTCore
