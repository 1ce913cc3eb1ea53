// A host of the driver and its configuration server, which it loads through the platform as the controller does and
// reaches as a tool over RPC on loopback: each time it opens a tool's session, opens the unit and runs a live grab.
// Usage: vexacfgs_server_host cycle CYCLES PORT | leave PORT | late PORT
//   cycle: loads the modules and unloads them again and again in one process, as a program that restarts them does,
//     the server and then the driver unloaded with the session still open and the grab running. After each unload it
//     counts the process's descriptors and threads and looks for both modules in its address space. The first unload
//     sets the counts (the platform beneath the modules stays loaded, with what it opened); every later one must end
//     with the same counts (no more threads, once those that ended have left the list) and both modules gone. It prints
//     "cycled N times" and exits 0 when all held, otherwise it names the first cycle that broke a rule and exits 1.
//   leave: returns from main with the session open and the grab running, so the modules' teardown runs at exit, as
//     it does for a program that ends without closing what it opened. It prints "in use" once the grab runs.
//   late: leaves as above; after the teardown, a handler that the host registered before it loaded the modules sends
//     the server its unload event twice, as a framework that is late does.
#include "vexacfgs/source/ConfigSession/ConfigStatus.h"
#include "vexacfgs/source/Sessions/ConfigCommandCode.h"
#include "vexacfgs/source/Sessions/LocalDeviceConfigSession.h"

#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"
#include "platform/rpc/Remote.h"
#include "platform/rpc/Runtime.h"

#include "tests/support/ProcessCounts.h"
#include "tests/vexacfgs/support/RemoteTool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

void* MIDL_user_allocate(size_t size)
{
    return std::malloc(size);
}

void MIDL_user_free(void* pointer)
{
    std::free(pointer);
}

namespace {

constexpr const char* kDriverPath = "/c/qv-rt/system/vexa.out";
constexpr const char* kServerPath = "/c/qv-rt/system/vexacfgs.out";
/// The buffer number that a grab request answers before any frame.
constexpr uint32_t kNumberSize = 4;
/// How long the server may take to listen, or the grab thread to keep its first frame.
constexpr auto kPatience = std::chrono::seconds(30);

int Fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    return 1;
}

/// Whether a mapping of the process names the module's file.
bool IsMapped(const char* name)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos)
            return true;
    return false;
}

/// Runs a command with the little-endian words as its request; the reply's size goes to `replySize`.
int32_t Command(rpc::BindingHandle binding, int32_t id, int32_t code, const std::vector<uint32_t>& words,
                uint32_t* replySize = nullptr)
{
    std::vector<uint8_t> bytes;
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    test::Stream in;
    in.size = static_cast<uint32_t>(bytes.size());
    in.data = bytes.empty() ? nullptr : bytes.data();
    test::Stream out;
    const int32_t status = rpc::remote::ConfigCommand(binding, id, code, &in, &out);
    if (replySize)
        *replySize = out.size;
    std::free(out.data);
    return status;
}

/// Waits, without sleeping on a guess, until `condition` holds; false after kPatience.
template <typename Condition>
bool Within(Condition condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}

/// The loaded modules and the tool's binding to the server.
struct Loaded
{
    MODULE_HANDLE driver = 0;
    MODULE_HANDLE server = 0;
    rpc::BindingHandle binding = nullptr;
};

/// Loads the modules, and opens a session with a live grab over the binding; 0 when all of it is in place.
int Load(const std::string& port, Loaded& loaded)
{
    loaded.driver = VxLoadLibraryFromPath(kDriverPath, 0);
    if (loaded.driver == 0)
        return Fail(os::LoadError());
    loaded.server = VxLoadLibraryFromPath(kServerPath, 0);
    if (loaded.server == 0)
        return Fail(os::LoadError());
    if (RpcBindingFromStringBinding(("ncacn_ip_tcp:127.0.0.1[" + port + "]").c_str(), &loaded.binding) != 0)
        return Fail("no binding to port " + port);
    const rpc::BindingHandle binding = loaded.binding;

    int result = 0;
    try {
        // The server starts listening on a thread of its own once it is loaded.
        const bool serving = Within([&] {
            try {
                return rpc::remote::ConfigPing(binding, 0) == kCfgErrInvalidSession;
            } catch (const rpc::CallFailed&) {
                return false;
            }
        });
        int32_t id = 0;
        uint32_t replySize = 0;
        if (!serving)
            result = Fail("the server does not answer on port " + port);
        else if (const int32_t opened = rpc::remote::ConfigOpen(binding, 0, "tool", "img0", &id); opened != 0)
            result = Fail("open: " + std::to_string(opened));
        else if (const int32_t init = Command(binding, id, kCommandInit, {}); init != 0)
            result = Fail("init: " + std::to_string(init));
        else if (const int32_t grab = Command(binding, id, kCommandSetupGrab, {kGrabModeKeepFrame}); grab != 0)
            result = Fail("grab set-up: " + std::to_string(grab));
        else if (!Within([&] {
                     return Command(binding, id, kCommandGrabImage, {}, &replySize) == 0 && replySize > kNumberSize;
                 }))
            result = Fail("the live grab kept no frame");
    } catch (const rpc::CallFailed& failed) {
        result = Fail(std::string("a call failed: ") + failed.what());
    }
    if (result == 0 && !(IsMapped("/vexacfgs.out") && IsMapped("/vexa.out")))
        result = Fail("the modules are not found among the mappings while they are loaded");
    return result;
}

/// One load, session, live grab and unload, the session left open and the grab running.
int Cycle(const std::string& port)
{
    Loaded loaded;
    int result = Load(port, loaded);
    // The server goes first: its sessions close the driver's interfaces.
    if (loaded.server != 0 && VxFreeLibrary(loaded.server, 0) != 0)
        result = Fail("the server did not unload");
    if (loaded.binding != nullptr)
        RpcBindingFree(&loaded.binding);
    if (loaded.driver != 0 && VxFreeLibrary(loaded.driver, 0) != 0)
        result = Fail("the driver did not unload");
    return result;
}

using EntryFunction = int32_t(int32_t event);
EntryFunction* lateEntry = nullptr;
constexpr int32_t kUnloadEvent = 1;

/// Runs at exit, after the modules' own teardown: it was registered before they were loaded.
void SendLateUnload()
{
    for (int call = 1; call <= 2; ++call) {
        const int32_t status = lateEntry(kUnloadEvent);
        std::printf("late unload %d: %d\n", call, static_cast<int>(status));
        std::fflush(stdout);
    }
}

int Leave(const std::string& port, bool late)
{
    if (late && std::atexit(SendLateUnload) != 0)
        return Fail("atexit refused");
    Loaded loaded;
    if (Load(port, loaded) != 0)
        return 1;
    char* entry = nullptr;
    if (symFindByName(sysSymTbl, "kpMain", &entry, nullptr) != OK)
        return Fail("the server's kpMain is not found");
    lateEntry = reinterpret_cast<EntryFunction*>(entry);
    // The tool goes away; its session stays open on the server, with the grab running.
    RpcBindingFree(&loaded.binding);
    std::printf("in use\n");
    std::fflush(stdout);
    return 0;
}

int CycleAll(int cycles, const std::string& port)
{
    int descriptors = -1, threads = -1;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        if (Cycle(port) != 0)
            return Fail("cycle " + std::to_string(cycle) + " failed");
        const int nowDescriptors = CountEntries("/proc/self/fd");
        const int nowThreads = CountThreadsSettled(cycle == 1 ? INT_MAX : threads);
        if (nowDescriptors < 1 || nowThreads < 1)
            return Fail("/proc/self cannot be read");
        if (IsMapped("/vexacfgs.out") || IsMapped("/vexa.out"))
            return Fail("cycle " + std::to_string(cycle) + ": a module is still mapped after it was unloaded");
        if (cycle == 1) {
            descriptors = nowDescriptors;
            threads = nowThreads;
            std::printf("after the first unload: %d descriptors, %d threads\n", descriptors, threads);
        } else if (nowDescriptors != descriptors || nowThreads > threads) {
            return Fail("cycle " + std::to_string(cycle) + ": " + std::to_string(nowDescriptors) + " descriptors and " +
                        std::to_string(nowThreads) + " threads, " + std::to_string(descriptors) + " and " +
                        std::to_string(threads) + " after the first");
        } else if (nowThreads < threads) {
            // One that was still leaving after the first unload.
            threads = nowThreads;
        }
    }
    std::printf("cycled %d times\n", cycles);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "cycle" && argc == 4) || ((mode == "leave" || mode == "late") && argc == 3)))
        return Fail("usage: vexacfgs_server_host cycle CYCLES PORT | leave PORT | late PORT");
    const std::string port = argv[argc - 1];
    if (!test::WriteRemotePort(static_cast<uint32_t>(std::stoul(port))))
        return Fail("the registry refuses the port");
    return mode == "cycle" ? CycleAll(std::atoi(argv[2]), port) : Leave(port, mode == "late");
}
