// Derives the interface description for one board kind from a description written for another: four fixed
// conversions, from the 8356 to the 8348 and from the 8348 to the three third-generation Camera Link boards.
#pragma once

#include "vexa/source/User/CameraFile/InterfaceInfo.h"

#include <array>
#include <cstdint>
#include <vector>

class InterfaceBuilder
{
public:
    /// What a second-generation description says of its taps: the key of the tap-layout mapping.
    struct SecondGenTapKey
    {
        uint32_t numTaps = 0;
        uint32_t bitDepth = 0;
        bool stacked = false;
        std::array<uint32_t, kTapTableSize> tapPositions{};
        std::array<uint32_t, kTapTableSize> tapDirections{};
        /// The description has no bit depth, so any bit depth matches; in a looked-up result, the same.
        bool anyBitDepth = false;
    };

    /// The tap description of a third-generation board: its taps, and the zones the camera reads them out in.
    struct ThirdGenTapInfo : SecondGenTapKey
    {
        uint32_t numCameraTaps = 0;
        uint32_t numCameraXZones = 0;
        uint32_t numCameraTapsPerXZone = 0;
        uint32_t numCameraYZones = 0;
        uint32_t numCameraTapsPerYZone = 0;
        uint32_t xZonePixelExtractor = 0;
        uint32_t yZonePixelExtractor = 0;

        static constexpr const char* bitstreamName8360 = "EP1S20_CL_Zorvel_Base.dat";
        static constexpr const char* bitstreamName8364 = "CL_Zorvel_Base-Class01.dat";
        static constexpr const char* bitstreamName8352 = "CL_Zorvel_Base-Class02.dat";
    };

    /// The conversion tables are built before the module's first event and destroyed after its last.
    static void BuildTables();
    static void DestroyTables();

    /// Appends the attribute keys of a board of the kind and of its first acquisition unit.
    static void GetSupportedKeys(const InterfaceType& type, std::vector<AttributeKey>& keys, int32_t& status);
    /// A conversion from `from` to `to` exists and can take this source.
    static bool CanBeBuilt(const InterfaceType& from, const InterfaceType& to, const InterfaceInfo& source,
                           const std::vector<AttributeKey>& keys);
    /// The converted description; a default one when the status is negative or no conversion exists.
    static InterfaceInfo Build(const InterfaceType& from, const InterfaceType& to, const InterfaceInfo& source,
                               const std::vector<AttributeKey>& keys, int32_t& status);

    static bool CanBeBuilt8348From8356(const InterfaceInfo& source, const std::vector<AttributeKey>& keys);
    static InterfaceInfo BuildIt8348From8356(const InterfaceInfo& source, const std::vector<AttributeKey>& keys,
                                             int32_t& status);
    static bool CanBeBuiltThirdGenBaseCameraLinkFrom8348(const InterfaceInfo& source, uint32_t typeWord,
                                                         const std::vector<AttributeKey>& keys);
    static InterfaceInfo BuildItThirdGenBaseCameraLinkFrom8348(const InterfaceInfo& source, uint32_t typeWord,
                                                               const std::vector<AttributeKey>& keys, int32_t& status);
    /// The third-generation layout of a second-generation base Camera Link tap table; 0xBFF60001 when the table is
    /// none of the known layouts.
    static ThirdGenTapInfo GetThirdGenTapDataFromSecondGenBaseCameraLink(const InterfaceInfo& source, int32_t& status);
};
