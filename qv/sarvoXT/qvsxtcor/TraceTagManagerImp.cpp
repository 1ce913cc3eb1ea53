/*
 * Takes finished trace lines from the threads that produce them and lets one thread write them to
 * a log file or standard output. Initialize loads the tags, opens the output, publishes the queue
 * and the sink, and then starts the thread. QueueLine copies each line with its time into a pooled
 * block; LoggingThread takes it from the queue and hands it to writeLine, which gives the block
 * back to the pool. Finalize removes the sink and joins the thread before it closes the output,
 * and keeps the queue for a later Initialize.
 */
#include "qv/sarvoXT/qvsxtcor/TraceTagManagerImp.h"

#include "platform/os/Calendar.h"
#include "platform/os/Files.h"
#include "qv/bxl/Exception.h"
#include "qv/bxl/osdep/Path.h"
#include "qv/sarvoXT/qvsxtcor/TraceLogBufferFactory.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"
#include "qv/sarvoXT/qvsxtcor/protocol/TaskName.h"

#include <ace/Null_Mutex.h>
#include <ace/OS_NS_sys_time.h>
#include <ace/Singleton.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

// Lines are cut to their buffers on purpose.
#pragma GCC diagnostic ignored "-Wformat-truncation"

namespace qv::sarvoXT::XTCore {

namespace {

constexpr const char k_LogSuffix[] = ".txt";
constexpr const char k_Rule[] = "===================================================";

// QueueLine is static and finds the queue here; while this is null, lines are dropped.
std::atomic<TraceLineQueue*> s_queue{nullptr};

tm LocalTime(time_t seconds)
{
    // A failed conversion gives all zeros, which writeLine prints as 19000100-00:00:00.
    tm local{};
    return os::LocalCalendar(seconds, local) ? local : tm{};
}

/// The log's place in the library's temporary directory, which need not exist yet on a fresh disk. A folder that
/// cannot be made shows as the open failing.
std::string PrepareLogPath(const char* logFileName)
{
    using namespace qv::bxl;
    const WideString directory = osdep::TemporaryDirectory();
    try {
        // The directory ends with its separator, so this makes the directory itself.
        osdep::CreateParentDirectories(directory.c_str());
    } catch (const exception::Exception&) {
    }
    // The name follows the directory as it stands, also when it begins with a separator itself.
    return std::string(WideToAnsi(directory).c_str()) + logFileName + k_LogSuffix;
}

} // namespace

TraceTagManagerImp::~TraceTagManagerImp()
{
    // The table is shared and only referenced here, so it is emptied explicitly. The logging
    // thread must have been joined by Finalize before the queue it refers to is deleted.
    tags_.clear();
    delete queue_;
}

int TraceTagManagerImp::Initialize(const char* configurationPath)
{
    Options::instance();
    if (!Options::boolean(Option::TraceLog_LogTagNames))
        logTagNames_ = false;
    if (Options::boolean(Option::TraceLog_WriteLogHeaderFooter))
        writeHeaderFooter_ = true;
    tags_.logTagNames = logTagNames_;

    tags_.clear();
    if (configurationPath) {
        if (std::FILE* file = os::fopen(configurationPath, "r")) {
            tags_.load(file, logFileName_);
            std::fclose(file);
        } else {
            // Only an unreadable configuration brings in the default name. With a null path the
            // name stays as it was, and an empty name means standard output.
            std::snprintf(logFileName_, sizeof logFileName_, "%s", k_DefaultLogFileName);
        }
    }

    if (logFileName_[0]) {
        const std::string path = PrepareLogPath(logFileName_);
        // Opening with "w+" empties a log of the same name left by an earlier run.
        out_ = os::fopen(path.c_str(), "w+");
        if (!out_) {
            std::printf("TraceLogger couldn't open logfile '%s' for output.  Logging to STDOUT instead.\n",
                        path.c_str());
            out_ = stdout;
        }
    } else {
        if (writeHeaderFooter_)
            std::printf("No logfile file specified.  TraceLogger logging to STDOUT.\n");
        out_ = stdout;
    }
    if (writeHeaderFooter_)
        writeBanner(true);

    if (!queue_) {
        queue_ = new (std::nothrow) TraceLineQueue(k_QueueHighWaterMark, k_QueueLowWaterMark);
        if (!queue_)
            return -1;
    }
    // The pool's singleton is made here, before any other thread can trace, since its making is not guarded.
    TraceLogBufferFactory::instance();
    // The queue is published before the sink is set, so that the first line to arrive already
    // finds it.
    s_queue.store(queue_);
    setTraceLineSink(&QueueLine);

    if (!thread_) {
        thread_ = new (std::nothrow) LoggingThread(*this, *queue_);
        if (thread_ && thread_->activate(THR_NEW_LWP | THR_JOINABLE, 1) != 0) {
            delete thread_;
            thread_ = nullptr;
        }
    }
    return 0;
}

void TraceTagManagerImp::Finalize()
{
    // Lines of the last moments go to the queue still; the thread writes them all before it ends.
    setTraceLineSink(nullptr);
    // The thread writes through `out_`, so it has to end before the footer is written and the file
    // closed.
    if (thread_) {
        thread_->stop();
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    s_queue.store(nullptr);
    // Nothing is open before Initialize or after an earlier Finalize, so a repeated call ends
    // here.
    if (!out_)
        return;
    if (writeHeaderFooter_)
        writeBanner(false);
    std::fflush(out_);
    if (out_ != stdout)
        std::fclose(out_);
    out_ = nullptr;
}

bool TraceTagManagerImp::traceEnabled(int tag)
{
    return tags_.enabled(tag);
}

void TraceTagManagerImp::DumpTraceTagTable()
{
    tags_.dump(stdout);
}

const char* TraceTagManagerImp::GetTagName(int tag)
{
    return tags_.name(tag);
}

void TraceTagManagerImp::TraceLog(int tag, const char* function, const char* format, va_list arguments)
{
    TraceLogV(tag, function, format, arguments);
}

void TraceTagManagerImp::TraceError(const char* function, const char* format, va_list arguments)
{
    TraceErrorV(function, format, arguments);
}

TraceTagManagerImp* TraceTagManagerImp::instance()
{
    return ACE_Singleton<TraceTagManagerImp, ACE_Null_Mutex>::instance();
}

// Runs on the producing thread and never waits for room in the queue: a line that gets no block or
// no place is dropped.
void TraceTagManagerImp::QueueLine(const char* line, const timespec& produced)
{
    TraceLineQueue* queue = s_queue.load();
    if (!queue)
        return;
    ACE_Message_Block* block = TraceLogBufferFactory::instance()->getBuffer();
    if (!block)
        return;
    const TraceLineStamp stamp{int64_t(produced.tv_sec), int32_t(produced.tv_nsec / 1000)};
    // At least one byte must remain after the stamp for the terminator; otherwise `room - 1` below
    // would wrap around.
    if (block->space() <= sizeof stamp) {
        block->release();
        return;
    }
    std::memcpy(block->wr_ptr(), &stamp, sizeof stamp);
    block->wr_ptr(sizeof stamp);
    // Cut to the block, keeping the terminator.
    const size_t room = block->space();
    // With 1024 bytes of room, a line of 2000 characters keeps its first 1023, and the terminator
    // takes the last byte.
    const size_t length = std::min(std::strlen(line), room - 1);
    std::memcpy(block->wr_ptr(), line, length);
    block->wr_ptr()[length] = 0;
    block->wr_ptr(length + 1);
    block->set_flags(k_TraceLineFlag);
    // A deadline long past: a full queue refuses at once instead of making the producer wait.
    ACE_Time_Value past(0, k_EnqueueLimitUsec);
    // A refused block still belongs to this method. It is freed, not pooled. Blocks all have the
    // same priority, so accepted lines leave the queue in the order they entered.
    if (queue->enqueue_prio(block, &past) < 0)
        block->release();
}

void TraceTagManagerImp::writeLine(ACE_Message_Block* line)
{
    TraceLineStamp stamp;
    // A block must hold more than its stamp, since the text after it is printed up to its
    // terminator. Without an output the line is skipped, but its block still goes back to the
    // pool.
    if (out_ && line->length() > sizeof stamp) {
        std::memcpy(&stamp, line->rd_ptr(), sizeof stamp);
        const tm local = LocalTime(time_t(stamp.seconds));
        // The stamp's microseconds are cut to milliseconds, not rounded: 45678 prints as .045.
        std::fprintf(out_, "%4d%02d%02d-%02d:%02d:%02d.%03d | %s\n", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, int(stamp.microseconds / 1000),
                     line->rd_ptr() + sizeof stamp);
    }
    TraceLogBufferFactory::instance()->returnBuffer(line);
}

void TraceTagManagerImp::flush()
{
    if (out_)
        std::fflush(out_);
}

// Needs an open `out_`: Initialize has set it by then, and Finalize returns early without one.
void TraceTagManagerImp::writeBanner(bool header)
{
    const ACE_Time_Value now = ACE_OS::gettimeofday();
    const tm local = LocalTime(now.sec());
    if (header)
        std::fprintf(out_, "\n%s\nTraceLogger Started at %4d%02d%02d-%02d:%02d:%02d.%06d\n", k_Rule,
                     local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                     int(now.usec()));
    else
        std::fprintf(out_, "TraceLogger shutting down at %4d%02d%02d-%02d:%02d:%02d.%06d\n%s\n\n\n",
                     local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                     int(now.usec()), k_Rule);
}

int LoggingThread::svc()
{
    nameCurrentTask(k_TraceLoggingThreadName);
    for (;;) {
        if (stopEvent_.tryWait())
            break;
        writeNext(ACE_OS::gettimeofday() + dequeueWait_);
        // Turns that time out count too: an idle thread flushes about every 10 seconds (50 waits
        // of 0.2 seconds), a busy one after every 50 lines.
        if (++iterations_ % k_IterationsPerFlush == 0) {
            logger_.flush();
            if (stopEvent_.tryWait())
                break;
        }
    }
    // Everything queued so far is written before the thread ends.
    while (!queue_.is_empty())
        writeNext(ACE_OS::gettimeofday());
    logger_.flush();
    return 0;
}

// The deadline is an absolute time. The main loop passes one 0.2 seconds ahead; the final drain
// passes the present moment, as it calls only while the queue holds a line and no other thread
// takes lines out.
void LoggingThread::writeNext(const ACE_Time_Value& deadline)
{
    ACE_Message_Block* line = nullptr;
    ACE_Time_Value until = deadline;
    // A timeout returns -1 and leaves `line` null, so the turn ends with nothing written.
    if (queue_.dequeue_prio(line, &until) >= 0 && line)
        logger_.writeLine(line);
}

} // namespace qv::sarvoXT::XTCore
