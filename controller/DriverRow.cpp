#include "controller/DriverRow.h"

#include "platform/board/Boards.h"
#include "platform/os/Disk.h"
#include "platform/os/Files.h"
#include "platform/os/PlatformSettings.h"
#include "vexa/vexa.h"

#include <algorithm>
#include <cstdio>

namespace controller {
namespace {

/// Statuses of the start that are the controller's own, not the driver's.
constexpr int32_t kEntryMissing = -1;
constexpr int32_t kFrameBlank = -2;

/// The interface a fresh controller comes up with: the driver writes its files from the first board.
constexpr const char* kStartInterface = "img0";

/// Where the start-up frame is kept, so that a user can look at what the board delivered.
constexpr const char* kStartFrameFolder = "/c";
constexpr const char* kStartFrameFile = "/c/startup.png";

/// The driver's exports that the start-up snap needs, bound by name.
struct SnapExports
{
    decltype(&::imgInterfaceOpen) interfaceOpen;
    decltype(&::imgSessionOpen) sessionOpen;
    decltype(&::imgSessionGetBufferSize) bufferSize;
    decltype(&::imgGetAttribute) getAttribute;
    decltype(&::imgSnap) snap;
    decltype(&::imgSessionSaveBufferEx) saveBuffer;
    decltype(&::imgClose) close;

    explicit SnapExports(const LoadedModule& module)
        : interfaceOpen(Bind<decltype(&::imgInterfaceOpen)>(module, "imgInterfaceOpen")),
          sessionOpen(Bind<decltype(&::imgSessionOpen)>(module, "imgSessionOpen")),
          bufferSize(Bind<decltype(&::imgSessionGetBufferSize)>(module, "imgSessionGetBufferSize")),
          getAttribute(Bind<decltype(&::imgGetAttribute)>(module, "imgGetAttribute")),
          snap(Bind<decltype(&::imgSnap)>(module, "imgSnap")),
          saveBuffer(Bind<decltype(&::imgSessionSaveBufferEx)>(module, "imgSessionSaveBufferEx")),
          close(Bind<decltype(&::imgClose)>(module, "imgClose"))
    {}

    bool Complete() const
    {
        return interfaceOpen && sessionOpen && bufferSize && getAttribute && snap && saveBuffer && close;
    }

    template <typename Function>
    static Function Bind(const LoadedModule& module, const char* name)
    {
        return reinterpret_cast<Function>(module.Find(name));
    }
};

/// An interface and its session, closed (with the buffers the driver allocated for them) when it goes.
class OpenInterface
{
public:
    explicit OpenInterface(const SnapExports& driver) : m_driver(driver) {}
    ~OpenInterface()
    {
        if (m_session != 0)
            m_driver.close(m_session, 0);
        if (m_interface != 0)
            m_driver.close(m_interface, 1);
    }
    OpenInterface(const OpenInterface&) = delete;
    OpenInterface& operator=(const OpenInterface&) = delete;

    int32_t Open(const char* name)
    {
        const int32_t status = m_driver.interfaceOpen(name, &m_interface);
        if (status < 0) {
            m_interface = 0;
            return status;
        }
        const int32_t session = m_driver.sessionOpen(m_interface, &m_session);
        if (session < 0)
            m_session = 0;
        return session;
    }

    uint32_t Session() const { return m_session; }

private:
    const SnapExports& m_driver;
    uint32_t m_interface = 0;
    uint32_t m_session = 0;
};

Outcome Failed(int32_t status, const std::string& what, const std::string& why = {})
{
    return {status, what + " failed" + why, Step::Exercise};
}

/// Why there is no interface to open when platform.ini puts no board on the bus, after " failed"; empty otherwise.
std::string NoBoard()
{
    if (board::ReadBoardSettings().count != 0)
        return {};
    try {
        const os::Settings settings = os::PlatformSettings();
        return ": " + settings.Source() + ":" +
               std::to_string(settings.KeyLine(board::kBoardSection, board::kBoardCountKey)) + ": [" +
               board::kBoardSection + "] " + board::kBoardCountKey + " = 0 names no board";
    } catch (const os::SettingsError&) {
        return {};
    }
}

/// Snaps one frame and checks that it has the size the session advises and that it holds a picture, not one
/// value throughout (a board that delivers nothing leaves a driver buffer blank).
Outcome SnapOneFrame(const SnapExports& driver)
{
    OpenInterface opened(driver);
    if (const int32_t status = opened.Open(kStartInterface); status < 0)
        return Failed(status, "opening img0", NoBoard());
    uint32_t size = 0, width = 0, height = 0;
    if (const int32_t status = driver.bufferSize(opened.Session(), &size); status < 0)
        return Failed(status, "reading the buffer size");
    if (const int32_t status = driver.getAttribute(opened.Session(), kAttrRoiWidth, &width); status < 0)
        return Failed(status, "reading the width");
    if (const int32_t status = driver.getAttribute(opened.Session(), kAttrRoiHeight, &height); status < 0)
        return Failed(status, "reading the height");
    void* image = nullptr;
    if (const int32_t status = driver.snap(opened.Session(), &image); status < 0)
        return Failed(status, "the snap");
    if (image == nullptr || size == 0)
        return {kFrameBlank, "the snap gave no image", Step::Exercise};
    const auto* bytes = static_cast<const uint8_t*>(image);
    if (std::all_of(bytes, bytes + size, [&](uint8_t value) { return value == bytes[0]; }))
        return {kFrameBlank, "the snapped frame is blank: every byte reads " + std::to_string(bytes[0]),
                Step::Exercise};
    // A fresh disk has no "/c" yet; one that has it keeps it.
    os::mkdir(kStartFrameFolder);
    const std::string frameFile = os::MapPath(kStartFrameFile).value_or(kStartFrameFile).string();
    // The system's error is in the log line of the write, just before.
    if (const int32_t status = driver.saveBuffer(opened.Session(), image, kStartFrameFile); status < 0)
        return Failed(status, "saving the frame as " + frameFile);
    return {0, "started itself; entry kpMain found; snapped img0: " + std::to_string(width) + " x " +
                   std::to_string(height) + ", " + std::to_string(size) + " bytes, saved as " + frameFile};
}

} // namespace

Outcome StartDriver(const LoadedModule& module)
{
    // The driver starts itself from its static constructors when it is loaded and hands its entry to the package
    // framework, so the entry is only looked for here: a second load event would start it twice.
    if (module.entryPoint == nullptr)
        return {kEntryMissing, "its entry kpMain is missing"};
    const SnapExports driver(module);
    if (!driver.Complete())
        return {kEntryMissing, "its acquisition exports are missing"};
    return SnapOneFrame(driver);
}

} // namespace controller
