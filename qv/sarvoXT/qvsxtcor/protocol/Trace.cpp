#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include "platform/os/Task.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>

// Lines and names are cut to their buffers on purpose.
#pragma GCC diagnostic ignored "-Wformat-truncation"

namespace qv::sarvoXT::XTCore {

namespace {

constexpr const char k_UnknownTag[] = "<unknown tag>";
constexpr const char k_OutputFileKey[] = "Output_File";
constexpr const char k_Enabled[] = "yes";
/// A configuration line as read, terminator included.
constexpr int k_ConfigLineSize = 1024;

std::atomic<TraceLineSink> s_sink{nullptr};

/// Copies at most `size` - 1 characters and always terminates.
void CopyBounded(char* to, size_t size, const char* from)
{
    std::snprintf(to, size, "%s", from);
}

void Produce(const char* line)
{
    const TraceLineSink sink = s_sink.load(std::memory_order_acquire);
    if (!sink)
        return;
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec now{};
    now.tv_sec = time_t(seconds.count());
    now.tv_nsec = long(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    sink(line, now);
}

void FormatTagged(int tag, const char* function, const char* format, va_list arguments)
{
    char message[k_TraceLineSize];
    std::vsnprintf(message, sizeof message, format, arguments);
    char line[k_TraceLineSize];
    const TraceTagTable& tags = traceTags();
    if (tags.logTagNames)
        std::snprintf(line, sizeof line, "t=%-6d | %s | %s | %s", taskIdSelf(), tags.name(tag), function, message);
    else
        std::snprintf(line, sizeof line, "t=%-6d | %s | %s", taskIdSelf(), function, message);
    Produce(line);
}

} // namespace

void TraceTagTable::clear()
{
    for (int tag = 0; tag < k_TraceTagCount; ++tag) {
        delete tags_[tag];
        tags_[tag] = nullptr;
        enabled_[tag] = false;
    }
}

void TraceTagTable::define(int tag, const char* name, bool enabled)
{
    if (unsigned(tag) >= unsigned(k_TraceTagCount))
        return;
    auto* entry = new TraceTag;
    // A name that does not fit is stored empty rather than cut.
    if (std::strlen(name) < TraceTag::k_NameSize)
        CopyBounded(entry->name, sizeof entry->name, name);
    entry->tagNumber = tag;
    entry->enabled = enabled;
    delete tags_[tag];
    tags_[tag] = entry;
    enabled_[tag] = enabled;
}

void TraceTagTable::applyLine(const char* line, char (&logFile)[k_LogFileNameSize])
{
    // The fields are as long as a line can be, so the scan never writes past them.
    char first[k_ConfigLineSize];
    char third[k_ConfigLineSize];
    int number = 0;
    const int fields = std::sscanf(line, "%1023s : %d : %1023s", first, &number, third);
    if (fields == 3 && std::strcmp(first, k_OutputFileKey) == 0)
        CopyBounded(logFile, sizeof logFile, third);
    else if (fields == 3)
        define(number, first, std::strcmp(third, k_Enabled) == 0);
    else if (fields == 2)
        define(number, first, false);
}

void TraceTagTable::load(std::FILE* file, char (&logFile)[k_LogFileNameSize])
{
    char line[k_ConfigLineSize];
    while (std::fgets(line, sizeof line, file))
        applyLine(line, logFile);
}

const char* TraceTagTable::name(int tag) const
{
    if (unsigned(tag) >= unsigned(k_TraceTagCount) || !tags_[tag])
        return k_UnknownTag;
    return tags_[tag]->name;
}

void TraceTagTable::dump(std::FILE* out) const
{
    for (int tag = 0; tag < k_TraceTagCount; ++tag)
        if (tags_[tag])
            std::fprintf(out, "%4d) %s : %s\n", tag, tags_[tag]->enabled ? "yes" : "no ", tags_[tag]->name);
}

TraceTagTable& traceTags()
{
    static TraceTagTable table;
    return table;
}

void setTraceLineSink(TraceLineSink sink)
{
    s_sink.store(sink, std::memory_order_release);
}

bool traceEnabled(int tag)
{
    return traceTags().enabled(tag);
}

const char* GetTagName(int tag)
{
    return traceTags().name(tag);
}

void TraceLogV(int tag, const char* function, const char* format, va_list arguments)
{
    if (traceEnabled(tag))
        FormatTagged(tag, function, format, arguments);
}

void TraceErrorV(const char* function, const char* format, va_list arguments)
{
    char message[k_TraceLineSize];
    std::vsnprintf(message, sizeof message, format, arguments);
    char line[k_TraceLineSize];
    std::snprintf(line, sizeof line, "t=%-6d | ERROR | %s | %s", taskIdSelf(), function, message);
    Produce(line);
}

void TraceLog(int tag, const char* function, const char* format, ...)
{
    if (!traceEnabled(tag))
        return;
    va_list arguments;
    va_start(arguments, format);
    FormatTagged(tag, function, format, arguments);
    va_end(arguments);
}

void TraceError(const char* function, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    TraceErrorV(function, format, arguments);
    va_end(arguments);
}

} // namespace qv::sarvoXT::XTCore
