// The initial load of a stored configuration into the tag engine, through the plug-in's export, for 1,000 and for
// 10,000 objects in one store. Each iteration times `loadInitialConfig` alone; starting and releasing the plug-in
// are left out. One process holds the objects measured: a tenth of them folders, each with nine monads.
#include "hosts/tags/TagEngine.h"
#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"
#include "platform/util/StateRoot.h"
#include "qv/rovova/plugin/tqs/model/Configuration.h"
#include "qv/rovova/plugin/tqs/model/Monad.h"
#include "qv/rovova/plugin/tqs/model/Node.h"
#include "qv/rovova/plugin/tqs/model/Process.h"
#include "qv/rovova/plugin/tqs/model/Rovova.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

using namespace qv::tagger;
using namespace qv::tagger::config::tqs;

// Builds trees of folders and monads in a configuration, then times a plug-in as it loads them
// into an engine. Store makes the tree of a given size on first request, enables it alone and
// commits; InitialLoad then hands a fresh TagEngine to a plug-in obtained through Export and asks
// it to load. The two halves share the committed configuration and no pointer, so the commit has
// to come first. The store and the module are created on first use, which lets main set the state
// root before either exists.
constexpr const char* kModule = "/c/qv-rt/system/qv_rovova_plugin_tqs.out";
constexpr const char* kExport = "qv_rovova_plugin_tqs_GetPlugInInterface";
constexpr int64_t kMonadsPerFolder = 9;
using GetPlugInInterface = plugin::IPlugIn* (*)(plugin::IPlugInRx*);

qv::bxl::WideString Name(const char* prefix, int64_t number)
{
    return qv::bxl::AnsiToWide((prefix + std::to_string(number)).c_str());
}

/// The store's processes by the number of objects below them; only the one measured is enabled.
class Store
{
public:
    Process& ProcessOf(int64_t objects)
    {
        // The benchmark library may call InitialLoad several times for one size while it settles
        // the iteration count; the lookup keeps the same tree from being built again.
        auto found = m_processes.find(objects);
        if (found == m_processes.end())
            found = m_processes.emplace(objects, Build(objects)).first;
        // When 10000 is asked for after 1000, Process1000 is switched off here, so its objects do
        // not add to the load.
        for (auto& [size, process] : m_processes)
            process.setEnabled(size == objects);
        m_configuration.commit();
        // The reference stays valid as more sizes are added, because a std::map does not move its
        // elements.
        return found->second;
    }

private:
    Process Build(int64_t objects)
    {
        Rovova root = m_configuration.getRovova();
        Process process(m_configuration);
        process.setName(Name("Process", objects));
        std::vector<Node> folders;
        // A step is one folder and its nine monads, so 1000 objects make 100 folders named
        // Folder0, Folder10 and on to Folder990. A size that is not a multiple of ten is rounded
        // up: 1005 would make 1010 objects.
        for (int64_t made = 0; made < objects; made += 1 + kMonadsPerFolder) {
            Folder folder(m_configuration);
            folder.setName(Name("Folder", made));
            folder.setParent(process);
            std::vector<Node> monads;
            for (int64_t i = 0; i < kMonadsPerFolder; ++i) {
                Monad monad(m_configuration);
                // Tag0 to Tag8 recur in every folder; only together with the folder's name do they
                // tell monads apart.
                monad.setName(Name("Tag", i));
                monad.setString0B(u"tag");
                monad.setParent(folder);
                monads.push_back(monad);
            }
            folder.setChildren(monads);
            folders.push_back(folder);
        }
        process.setChildren(folders);
        // The list is read, extended and written back whole, so processes built earlier stay in
        // it.
        std::vector<Process> processes = root.getProcesses();
        processes.push_back(process);
        root.setProcesses(processes);
        return process;
    }

    Configuration m_configuration;
    std::map<int64_t, Process> m_processes;
};

Store& TheStore()
{
    static Store store;
    return store;
}

GetPlugInInterface Export()
{
    // Loaded once and kept for the life of the process, so the exported address stays usable
    // across runs.
    static const MODULE_HANDLE module = VxLoadLibraryFromPath(kModule, 0);
    char* found = nullptr;
    if (!module || symFindByName(sysSymTbl, kExport, &found, nullptr) != OK)
        throw std::runtime_error("the plug-in module is not there");
    return reinterpret_cast<GetPlugInInterface>(found);
}

void InitialLoad(benchmark::State& state)
{
    TheStore().ProcessOf(state.range(0));
    const GetPlugInInterface getPlugIn = Export();
    size_t items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new engine for each iteration, so that no load finds items from the one before.
        host::TagEngine engine;
        plugin::IPlugIn* plugIn = getPlugIn(&engine);
        // The configuration interface is reached through the plug-in's own lookup and is not
        // released separately; the plug-in's release below ends the use of both.
        auto* configuration = dynamic_cast<plugin::IConfigurationPlugIn*>(
            dynamic_cast<IGetInterface*>(plugIn)->getInterface(interface_id::kConfigurationPlugIn));
        state.ResumeTiming();
        configuration->loadInitialConfig();
        state.PauseTiming();
        items = engine.items().size();
        // The plug-in was given the engine's address, so it is released while the engine is still
        // in scope.
        plugIn->release();
        state.ResumeTiming();
    }
    state.counters["items"] = double(items);
    // The rate is based on the number of objects asked for; the `items` counter shows what the
    // engine held after the last load.
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(InitialLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("rovova_load_bench." + std::to_string(::getpid()));
    // This must come before the benchmarks run, since the first of them creates the store.
    util::SetStateRoot(root);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(root);
    return 0;
}
