// The driver module as a program loads it, on a disk that starts empty: opening "img0" writes the interface file and
// the camera file, and what a program stores into them is there again after the module is loaded anew.
#include "vexa/vexa.h"

#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"

#include "tests/support/CommaLocale.h"
#include "tests/support/Environment.h"

#include "vexa/VexaAttributes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

constexpr const char* kModulePath = "/c/qv-rt/system/vexa.out";
constexpr const char* kDataFolder = "disk/c/qv-vexa/data/";
/// The trigger that starts the acquisition.
constexpr uint32_t kStartOfAcquisition = 1;

template <typename T>
T* Find(const char* name)
{
    char* value = nullptr;
    if (symFindByName(sysSymTbl, name, &value, nullptr) != OK)
        return nullptr;
    return reinterpret_cast<T*>(value);
}

#define MODULE_EXPORT(name) decltype(&::name) name = Find<decltype(::name)>(#name)

/// One life of the module: loaded when made, and unloaded, after closing what it opened, when destroyed.
struct Module
{
    MODULE_HANDLE handle = VxLoadLibraryFromPath(kModulePath, 0);
    MODULE_EXPORT(imgInterfaceOpen);
    MODULE_EXPORT(imgSessionOpen);
    MODULE_EXPORT(imgClose);
    MODULE_EXPORT(imgGetAttribute);
    MODULE_EXPORT(imgSetAttribute);
    MODULE_EXPORT(imgSetAttribute2);
    MODULE_EXPORT(imgSessionTriggerConfigure2);
    MODULE_EXPORT(imgSessionTriggerGet);
    MODULE_EXPORT(qvvexauStoreConfiguration);
    MODULE_EXPORT(qvvexauStoreCameraConfig);
    MODULE_EXPORT(qvvexauLoadCameraConfig);
    MODULE_EXPORT(qvvexauChangeExecutionState);
    MODULE_EXPORT(imgLoadCameraConfigFromString);
    MODULE_EXPORT(imgSetCameraAttributeString);
    MODULE_EXPORT(imgSnap);
    MODULE_EXPORT(imgSessionGetBufferSize);
    uint32_t interfaceId = 0;
    uint32_t sessionId = 0;

    ~Module()
    {
        if (sessionId != 0) {
            EXPECT_EQ(imgClose(sessionId, 1), 0);
        }
        if (interfaceId != 0) {
            EXPECT_EQ(imgClose(interfaceId, 1), 0);
        }
        if (handle != 0) {
            EXPECT_EQ(VxFreeLibrary(handle, 0), OK);
        }
    }
    /// Opens "img0" and a session on it.
    void Open()
    {
        ASSERT_NE(handle, 0u) << os::LoadError();
        ASSERT_EQ(imgInterfaceOpen("img0", &interfaceId), 0);
        ASSERT_EQ(imgSessionOpen(interfaceId, &sessionId), 0);
    }
};

#undef MODULE_EXPORT

bool Exists(const std::string& relative)
{
    return std::filesystem::is_regular_file(test::RootPath(relative));
}

TEST(CameraFileModule, Img0OpensOnAnEmptyDiskAndLeavesBothFiles)
{
    // No file on the disk, whatever an earlier test stored. The folders stay: the platform made the disk once.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test::RootPath("disk"), ignored))
        if (entry.is_regular_file())
            std::filesystem::remove(entry.path());
    Module module;
    module.Open();
    ASSERT_TRUE(Exists(std::string(kDataFolder) + "img0.vif"));
    ASSERT_TRUE(Exists(std::string(kDataFolder) + "img0.vcf"));
    const std::string cameraFile = test::ReadRootFile(std::string(kDataFolder) + "img0.vcf");
    EXPECT_TRUE(cameraFile.starts_with("CameraFile (6.00) {\n")) << cameraFile;
    EXPECT_NE(cameraFile.find("\n   InterfaceInfo (95x0) {\n"), std::string::npos) << cameraFile;
}

double GetDouble(Module& module, uint32_t attribute)
{
    double value = -1;
    EXPECT_EQ(module.imgGetAttribute(module.sessionId, attribute, &value), 0) << std::hex << attribute;
    return value;
}

TEST(CameraFileModule, AHostWithADecimalCommaGetsCameraFilesWithADecimalPoint)
{
    std::filesystem::remove(test::RootPath(std::string(kDataFolder) + "img0.vcf"));
    const test::CommaLocale comma;
    const std::regex decimalComma("[0-9],[0-9]");
    {
        Module module;
        module.Open();
        EXPECT_EQ(test::HostNumbers(), "de_DE.UTF-8 ,");
        const std::string written = test::ReadRootFile(std::string(kDataFolder) + "img0.vcf");
        EXPECT_TRUE(written.starts_with("CameraFile (6.00) {\n")) << written;
        EXPECT_FALSE(std::regex_search(written, decimalComma)) << written;

        ASSERT_EQ(module.imgSetAttribute2(module.sessionId, kAttrExposure, 4.99708), 0);
        ASSERT_EQ(module.imgSetAttribute2(module.sessionId, kAttrLightingRampUpDelay, 0.156), 0);
        ASSERT_EQ(module.qvvexauStoreCameraConfig(module.sessionId, "stored.vcf"), 0);
        EXPECT_EQ(test::HostNumbers(), "de_DE.UTF-8 ,");
        const std::string stored = test::ReadRootFile(std::string(kDataFolder) + "stored.vcf");
        EXPECT_FALSE(std::regex_search(stored, decimalComma)) << stored;

        ASSERT_EQ(module.imgSetAttribute2(module.sessionId, kAttrExposure, 20.0), 0);
        ASSERT_EQ(module.imgSetAttribute2(module.sessionId, kAttrLightingRampUpDelay, 0.0), 0);
        ASSERT_EQ(module.qvvexauChangeExecutionState(module.sessionId, kImgStatePreinitialized), 0);
        ASSERT_EQ(module.qvvexauLoadCameraConfig(module.sessionId, "stored.vcf"), 0);
        EXPECT_EQ(test::HostNumbers(), "de_DE.UTF-8 ,");
        EXPECT_DOUBLE_EQ(GetDouble(module, kAttrExposure), 4.99708);
        EXPECT_DOUBLE_EQ(GetDouble(module, kAttrLightingRampUpDelay), 0.156);
    }
}

TEST(CameraFileModule, AStoredGainAndTriggerAreBackAfterARestart)
{
    {
        Module module;
        module.Open();
        ASSERT_EQ(module.imgSetAttribute(module.sessionId, kAttrGain, 200), 0);
        ASSERT_EQ(module.imgSessionTriggerConfigure2(module.sessionId, kImgSignalIsoIn, 1, kImgPolarityInverted, 1000,
                                                     kStartOfAcquisition),
                  0);
        ASSERT_EQ(module.qvvexauStoreConfiguration(module.sessionId, "img0"), 0);
    }
    const std::string cameraFile = test::ReadRootFile(std::string(kDataFolder) + "img0.vcf");
    EXPECT_NE(cameraFile.find("Gain (200)"), std::string::npos) << cameraFile;

    Module module;
    module.Open();
    uint32_t gain = 0;
    ASSERT_EQ(module.imgGetAttribute(module.sessionId, kAttrGain, &gain), 0);
    EXPECT_EQ(gain, 200u);
    uint32_t found = 0, number = 0, polarity = 0, timeout = 0;
    IMG_SIGNAL_TYPE type = 0;
    IMG_TIMEBASE timebase = 0;
    double delay = 0;
    ASSERT_EQ(module.imgSessionTriggerGet(module.sessionId, kStartOfAcquisition, &found, &type, &number, &polarity,
                                          &timeout, &delay, &timebase),
              0);
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(type, kImgSignalIsoIn);
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(polarity, uint32_t{kImgPolarityInverted});
}

TEST(CameraFileModule, ChoosingAListValueChangesTheSizeOfTheNextSnap)
{
    Module module;
    module.Open();
    const char* const cameraFile = R"vcf(CameraFile (6.00) {
   InterfaceInfo (95x0) {
      BitDepth (8)
   }
   Attribute (Size) {
      Value (List) {
         Name (Full) {
            Action (Interface, 95x0) { AcquisitionWindow (0, 0, 640, 480) }
         }
         Name (Half) {
            Action (Interface, 95x0) { AcquisitionWindow (0, 0, 320, 240) }
         }
         Default (Full)
         Current (Full)
      }
   }
}
)vcf";
    ASSERT_EQ(module.imgLoadCameraConfigFromString(module.sessionId, cameraFile), 0);
    void* image = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(module.imgSnap(module.sessionId, &image), 0);
    ASSERT_EQ(module.imgSessionGetBufferSize(module.sessionId, &size), 0);
    EXPECT_EQ(size, 640u * 480u);
    ASSERT_EQ(module.imgSetCameraAttributeString(module.sessionId, "Size", "Half"), 0);
    ASSERT_EQ(module.imgSnap(module.sessionId, &image), 0);
    ASSERT_EQ(module.imgSessionGetBufferSize(module.sessionId, &size), 0);
    EXPECT_EQ(size, 320u * 240u);
}

} // namespace
