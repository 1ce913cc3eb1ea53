// The trace logger: the tags of the trace configuration, the queue of produced lines, and the thread that stamps
// them and writes them to the log file or to standard output.
#pragma once

#include "qv/bxl/osdep/Event.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <ace/Message_Block.h>
#include <ace/Message_Queue_T.h>
#include <ace/Synch_Traits.h>
#include <ace/Task.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace qv::sarvoXT::XTCore {

using TraceLineQueue = ACE_Message_Queue<ACE_MT_SYNCH>;

class TraceTagManagerImp;

class LoggingThread : public ACE_Task_Base
{
public:
    LoggingThread(TraceTagManagerImp& logger, TraceLineQueue& queue) : logger_(logger), queue_(queue) {}
    int svc() override;
    void stop() { stopEvent_.set(); }

private:
    void writeNext(const ACE_Time_Value& deadline);

    TraceTagManagerImp& logger_;
    TraceLineQueue& queue_;
    qv::bxl::osdep::Event stopEvent_{false, false};
    /// The longest wait for a line, which bounds how long a stop request goes unnoticed.
    static constexpr suseconds_t k_DequeueWaitUsec = 200000;
    /// The log is flushed, and the stop request looked at, every this many turns of the loop.
    static constexpr uint32_t k_IterationsPerFlush = 50;

    ACE_Time_Value dequeueWait_{0, k_DequeueWaitUsec};
    uint32_t iterations_ = 0;
};

class TraceTagManagerImp
{
public:
    static constexpr const char* k_ConfigurationFile = "/c/trace.cfg";
    static constexpr const char* k_DefaultLogFileName = "qvsxtcor_logfile";
    /// The queue holds this many bytes of waiting lines before it drops new ones.
    static constexpr size_t k_QueueHighWaterMark = 16777216;
    static constexpr size_t k_QueueLowWaterMark = 16384;
    /// The bit in a queued line's data block that marks it as a trace line.
    static constexpr ACE_Message_Block::Message_Flags k_TraceLineFlag = 0x1000;
    /// The enqueue's time limit, which ACE reads as an absolute time long past: a full queue refuses at once.
    static constexpr suseconds_t k_EnqueueLimitUsec = 100000;

    TraceTagManagerImp() = default;
    virtual ~TraceTagManagerImp();
    TraceTagManagerImp(const TraceTagManagerImp&) = delete;
    TraceTagManagerImp& operator=(const TraceTagManagerImp&) = delete;

    /// 0 when the logging thread runs, -1 when the line queue cannot be made.
    virtual int Initialize(const char* configurationPath);
    /// Stops the thread, which writes every queued line first, then the footer; closes the log.
    virtual void Finalize();
    virtual bool traceEnabled(int tag);
    virtual void DumpTraceTagTable();
    virtual const char* GetTagName(int tag);
    virtual void TraceLog(int tag, const char* function, const char* format, va_list arguments);
    virtual void TraceError(const char* function, const char* format, va_list arguments);

    /// The module's one logger.
    static TraceTagManagerImp* instance();

    /// Writes one queued line with its production time, and releases it. Only the logging thread calls it.
    void writeLine(ACE_Message_Block* line);
    void flush();

private:
    static void QueueLine(const char* line, const timespec& produced);
    void writeBanner(bool header);

    TraceLineQueue* queue_ = nullptr;
    TraceTagTable& tags_ = traceTags();
    char logFileName_[k_LogFileNameSize] = {};
    std::FILE* out_ = nullptr;
    LoggingThread* thread_ = nullptr;
    bool logTagNames_ = true;
    bool writeHeaderFooter_ = false;
};

} // namespace qv::sarvoXT::XTCore
