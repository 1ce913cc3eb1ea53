// A controller killed while it stores interface files: started again, it finds the old file or the new one, whole.
#include "vexacfgs/source/Remote/RemoteVEXAConfigSession.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/vexacfgs/server/ServerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// One file that the two boards take from each other, so that every store sets the other board's file aside.
constexpr const char* kFileName = "shared.vif";
constexpr int kRounds = 30;
/// The kill comes this much later in each round, so that the rounds fall at many points of a store.
constexpr auto kDelayStep = std::chrono::microseconds(300);

/// A controller with two boards, and a session of the configuration tool on each.
class TwoBoardController
{
public:
    TwoBoardController() : m_process({test::BuildPath("bin/controller")}) {}

    /// False, with the reason recorded by the test, when the controller does not come up.
    bool Open()
    {
        if (!m_process.AwaitOutput("controller: serving until SIGINT or SIGTERM\n")) {
            ADD_FAILURE() << m_process.Output();
            return false;
        }
        if (!test::Eventually([] {
                int32_t version = 0;
                return RemoteSession::RemoteQueryVersion("127.0.0.1", &version) == kCfgOk;
            }))
            return false;
        for (const char* name : {"img0", "img1"}) {
            int status = 0;
            sessions.push_back(std::make_unique<RemoteVEXAConfigSession>("tool", "127.0.0.1", name, status));
            if (status != 0 || sessions.back()->Init() != kCfgOk) {
                ADD_FAILURE() << "opening " << name << ": " << status;
                return false;
            }
        }
        return true;
    }

    ConfigStatus Store(size_t board) { return sessions[board]->SaveInterfaceFile(kFileName, 0); }

    void Kill()
    {
        m_process.Signal(SIGKILL);
        m_process.Wait();
    }

    std::vector<std::unique_ptr<RemoteVEXAConfigSession>> sessions;

private:
    test::ChildProcess m_process;
};

std::optional<fs::path> FindOnDisk(const char* name)
{
    for (const auto& entry : fs::recursive_directory_iterator(test::RootPath("disk")))
        if (entry.path().filename() == name)
            return entry.path();
    return std::nullopt;
}

/// The names of the files beside `path` that begin with its name, such as its side files.
std::vector<std::string> FilesBeside(const fs::path& path)
{
    std::vector<std::string> names;
    const std::string prefix = path.filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().starts_with(prefix))
            names.push_back(entry.path().filename().string());
    return names;
}

std::string Content(const fs::path& path)
{
    return test::ReadRootFile(fs::relative(path, test::RootPath()).string());
}

TEST(InterruptedStore, AControllerKilledWhileItStoresFindsTheOldOrTheNewInterfaceFile)
{
    test::WriteRootFile("platform.ini", "[board]\ncount = 2\n");
    test::SetRemotePort(test::FreePort());
    test::GiveTheControllerItsOwnPort();

    // The two whole versions of the file: each board's own settings.
    auto controller = std::make_unique<TwoBoardController>();
    ASSERT_TRUE(controller->Open());
    ASSERT_EQ(controller->Store(0), kCfgOk);
    const std::optional<fs::path> path = FindOnDisk(kFileName);
    ASSERT_TRUE(path);
    const std::string first = Content(*path);
    ASSERT_EQ(controller->Store(1), kCfgOk);
    const std::string second = Content(*path);
    ASSERT_NE(first, second);
    ASSERT_EQ(controller->Store(0), kCfgOk);
    ASSERT_EQ(Content(*path), first);

    const fs::path aside = path->string() + ".replaced";
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> stored = 0;
        std::thread storing([&] {
            for (size_t board = 1; controller->Store(board) == kCfgOk; board ^= 1)
                ++stored;
        });
        ASSERT_TRUE(test::Eventually([&] { return stored > 0; }));
        std::this_thread::sleep_for(round * kDelayStep);
        controller->Kill();
        storing.join();
        controller = std::make_unique<TwoBoardController>();
        ASSERT_TRUE(controller->Open());

        const std::string content = Content(*path);
        EXPECT_TRUE(content == first || content == second) << "round " << round << ":\n" << content;
        EXPECT_FALSE(fs::exists(aside)) << "round " << round;
        // The side file of a store that the kill cut off is gone once the controller has started again.
        EXPECT_EQ(FilesBeside(*path), std::vector<std::string>{}) << "round " << round;
    }
}

} // namespace
