// A controller killed while it stores interface and camera files: started again, it finds the old file or the new one,
// whole, and nothing beside them.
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
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// One file that the two boards take from each other, so that every store sets the other board's file aside.
constexpr const char* kFileName = "shared.vif";
constexpr int kRounds = 30;
/// The camera files that the boards store, each its own, as the one camera file that they take from each other. The
/// second is the first with a line more.
constexpr const char* kCameraFiles[] = {"/c/qv-vexa/data/img0.vcf", "/c/qv-vexa/data/other.vcf"};
constexpr const char* kStoredCameraFile = "/c/qv-vexa/data/stored.vcf";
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

    /// Stores the board's camera file as the one camera file that the boards take from each other.
    ConfigStatus StoreCameraFile(size_t board)
    {
        return sessions[board]->CopyFileOnServer(kCameraFiles[board], kStoredCameraFile);
    }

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

TEST(InterruptedStore, AControllerKilledWhileItStoresFindsTheOldOrTheNewFileAndNoFileBesideThem)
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
    test::WriteRootFile("disk/c/qv-vexa/data/other.vcf",
                        test::ReadRootFile("disk/c/qv-vexa/data/img0.vcf") + "\n// another camera\n");
    ASSERT_EQ(controller->StoreCameraFile(1), kCfgOk);
    const fs::path cameraFile = test::RootPath("disk/c/qv-vexa/data/stored.vcf");
    const std::string secondCamera = Content(cameraFile);
    ASSERT_EQ(controller->StoreCameraFile(0), kCfgOk);
    const std::string firstCamera = Content(cameraFile);
    ASSERT_NE(firstCamera, secondCamera);
    // What the controller keeps; a start that sweeps up after a killed one keeps no more.
    const std::set<std::string> kept = test::FilesBelow(test::RootPath());

    const fs::path aside = path->string() + ".replaced";
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> stored = 0;
        std::thread storing([&] {
            for (size_t board = 1; controller->Store(board) == kCfgOk && controller->StoreCameraFile(board) == kCfgOk;
                 board ^= 1)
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
        const std::string camera = Content(cameraFile);
        EXPECT_TRUE(camera == firstCamera || camera == secondCamera) << "round " << round << ":\n" << camera;
        // The side file of a store that the kill cut off is gone once the controller has started again.
        EXPECT_EQ(FilesBeside(*path), std::vector<std::string>{}) << "round " << round;
        EXPECT_EQ(test::FilesBelow(test::RootPath()), kept) << "round " << round;
    }
}

} // namespace
