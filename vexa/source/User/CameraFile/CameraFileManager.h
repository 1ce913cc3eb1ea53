// The one entry behind the camera-file exports: each operation resolves a camera-file name, makes the kind of camera
// file that the unit's board uses, loads it, does one job and deletes it. Nothing is kept between operations.
#pragma once

#include "vexa/source/User/CameraFile/CameraFile.h"

#include <cstdint>
#include <memory>
#include <string>

class CameraFileManager
{
public:
    /// The kind of the unit's board (old-style when its attribute 0x3FF604C0 is not 0) for the resolved name; none
    /// with an error held, 0xBFF6009D for a path too long for the path buffer, 0xBFF60003 without memory.
    static std::unique_ptr<CameraFile> CreateCameraFile(VEXAAcqUnit& unit, const char* name, int32_t& status);

    static void LoadCameraConfig(VEXAAcqUnit& unit, const char* name, int32_t& status);
    /// Also replaces a file that is missing, unreadable or has nothing for the unit's interface.
    static void StoreCameraConfig(VEXAAcqUnit& unit, const char* name, int32_t& status);
    static void AddInterface(VEXAAcqUnit& unit, const char* name, int32_t& status);
    static void RemoveInterface(VEXAAcqUnit& unit, const char* name, int32_t& status);
    static void GetCameraFileErrorText(VEXAAcqUnit& unit, const char* name, uint32_t* code, char* text,
                                       int32_t& status);
    static void GetManufacturerAndModel(VEXAAcqUnit& unit, const char* name, std::string& manufacturer,
                                        std::string& model, int32_t& status);
    /// Stores the unit's present settings into the file as well, then the two texts, and saves.
    static void SetManufacturerAndModel(VEXAAcqUnit& unit, const char* name, const std::string& manufacturer,
                                        const std::string& model, int32_t& status);
    /// With `upgrade`, an outdated file that serves the unit is rewritten in the newest version of its format. A file
    /// without a section for the unit gives 0 with `supported` 0.
    static void GetCameraHeaderInfo(VEXAAcqUnit& unit, const char* name, bool upgrade, uint32_t& supported,
                                    std::string& manufacturer, std::string& model, int32_t& status);
    static bool IsInterfaceSupportedEx(VEXAAcqUnit& unit, const char* name, bool headerOnly);
};
