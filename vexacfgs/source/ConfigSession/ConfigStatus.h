// The configuration server's own status codes and their fixed texts; the remote tool shows these texts as they stand.
#pragma once

#include <cstdint>

/// A status word as the server and the remote tool exchange it: 0 success, negative an error, positive a warning.
using ConfigStatus = int32_t;

namespace cfg_status_detail {
constexpr ConfigStatus Code(uint32_t word)
{
    return static_cast<ConfigStatus>(word);
}
} // namespace cfg_status_detail

inline constexpr ConfigStatus kCfgOk = 0;
inline constexpr ConfigStatus kCfgErrSaveStream = cfg_status_detail::Code(0xBFFF8000);
inline constexpr ConfigStatus kCfgErrLoadStream = cfg_status_detail::Code(0xBFFF8001);
inline constexpr ConfigStatus kCfgErrRemoteTimeout = cfg_status_detail::Code(0xBFFF8002);
inline constexpr ConfigStatus kCfgErrUnknownProcedure = cfg_status_detail::Code(0xBFFF8003);
inline constexpr ConfigStatus kCfgErrRemoteException = cfg_status_detail::Code(0xBFFF8004);
inline constexpr ConfigStatus kCfgErrOutOfMemory = cfg_status_detail::Code(0xBFFF8005);
inline constexpr ConfigStatus kCfgErrUnknownAttributeType = cfg_status_detail::Code(0xBFFF8006);
inline constexpr ConfigStatus kCfgErrBadPointer = cfg_status_detail::Code(0xBFFF8007);
inline constexpr ConfigStatus kCfgErrUnknownSessionType = cfg_status_detail::Code(0xBFFF8008);
inline constexpr ConfigStatus kCfgErrInvalidSession = cfg_status_detail::Code(0xBFFF8009);
inline constexpr ConfigStatus kCfgErrIncompatibleAttributeTypes = cfg_status_detail::Code(0xBFFF800A);
inline constexpr ConfigStatus kCfgErrConfigureFailed = cfg_status_detail::Code(0xBFFF800B);
inline constexpr ConfigStatus kCfgErrBeyondEnumeratedRange = cfg_status_detail::Code(0xBFFF800C);
inline constexpr ConfigStatus kCfgErrNoOccurrences = cfg_status_detail::Code(0xBFFF800D);
inline constexpr ConfigStatus kCfgErrOccurrenceFailed = cfg_status_detail::Code(0xBFFF800E);
inline constexpr ConfigStatus kCfgErrWrongCameraAttributeType = cfg_status_detail::Code(0xBFFF800F);
inline constexpr ConfigStatus kCfgErrNotSupported = cfg_status_detail::Code(0xBFFF8011);
inline constexpr ConfigStatus kCfgErrLibraryNotFound = cfg_status_detail::Code(0xBFFF8012);
inline constexpr ConfigStatus kCfgErrNoCameraFile = cfg_status_detail::Code(0xBFFF8013);
inline constexpr ConfigStatus kCfgErrSaveImage = cfg_status_detail::Code(0xBFFF8014);
inline constexpr ConfigStatus kCfgErrDriverNotAssociated = cfg_status_detail::Code(0xBFFF8016);
inline constexpr ConfigStatus kCfgErrInternal = cfg_status_detail::Code(0xBFFF8017);
inline constexpr ConfigStatus kCfgErrUnknownComponentType = cfg_status_detail::Code(0xBFFF8018);
inline constexpr ConfigStatus kCfgErrTypeMismatch = cfg_status_detail::Code(0xBFFF8019);
inline constexpr ConfigStatus kCfgErrNotAccessible = cfg_status_detail::Code(0xBFFF801A);
inline constexpr ConfigStatus kCfgErrPacketLoss = cfg_status_detail::Code(0xBFFF801B);

/// The driver's code for an image deeper than 64 bits per pixel; passed on unchanged.
inline constexpr ConfigStatus kDriverErrImageDepth = cfg_status_detail::Code(0xBFF60428);

inline constexpr bool Failed(ConfigStatus status)
{
    return status != kCfgOk;
}

struct ConfigStatusText
{
    ConfigStatus code;
    const char* text;
};

/// The 27 rows of the error-text table, in the order the session looks them up.
inline constexpr ConfigStatusText kConfigStatusTexts[] = {
    {kCfgOk, "Spiffy!"},
    {kCfgErrSaveStream, "Failed to save byte stream."},
    {kCfgErrLoadStream, "Failed to load byte stream."},
    {kCfgErrRemoteTimeout, "Remote operation timed out. The remote device may be busy with other operations."},
    {kCfgErrUnknownProcedure, "Remote procedure is unknown."},
    {kCfgErrRemoteException, "An exception occurred while trying to execute remote procedures."},
    {kCfgErrOutOfMemory, "Out of system memory."},
    {kCfgErrUnknownAttributeType, "The attribute type you specified is unknown."},
    {kCfgErrBadPointer, "The pointer you specified is bad, probably NULL, when it should not be!"},
    {kCfgErrUnknownSessionType, "The session type you specified is unknown."},
    {kCfgErrInvalidSession, "The session you specified is invalid."},
    {kCfgErrIncompatibleAttributeTypes, "The attribute types you are assigning are incompatible."},
    {kCfgErrConfigureFailed, "The session for your device could not be configured."},
    {kCfgErrBeyondEnumeratedRange, "Unable to complete the query, you requested a device beyond the enumerated range."},
    {kCfgErrNoOccurrences, "There are not enough available occurrences to go on. Register some and try again."},
    {kCfgErrOccurrenceFailed, "The occurrence failed to notify. Either it was not found or something bad happened!"},
    {kCfgErrWrongCameraAttributeType, "You have tried to perform a function on a camera attribute of the wrong type."},
    {kCfgErrNotSupported, "This function is not supported."},
    {kCfgErrLibraryNotFound, "Unable to find a required DLL."},
    {kCfgErrNoCameraFile, "Unable to find a valid camera file for this device in the QV-VEXA\\data directory."},
    {kCfgErrSaveImage, "An error occurred while trying to save image to disk."},
    {kCfgErrDriverNotAssociated,
     "The device selected is not currently associated with either the Legacy QV-VEXA for IEEE 1394 driver\r\n"
     "or the QV-VEXAjx driver.  Right-click the device to select which driver is in use."},
    {kCfgErrInternal,
     "There was an internal error.\nFor instance, a method was called when it doesn't apply for a driver."},
    {kCfgErrUnknownComponentType,
     "The component type you specified is unknown or is not valid for the given attribute."},
    {kCfgErrTypeMismatch,
     "The type specified is unknown or does not match the type of the given attribute or subattribute."},
    {kCfgErrNotAccessible,
     "An attempt was made to write a non-writable attribute or to read an non-readable attribute."},
    {kCfgErrPacketLoss, "Packet loss has been detected that is possibly due to jumbo packet support being disabled.\r\n"
                        "Ensure that the network configuration supports jumbo packet traffic.\r\n"
                        "If jumbo packets are not supported, configure the camera to use standard sized packets."},
};

/// The fixed text of a code, or null for a code without a row.
constexpr const char* FindConfigStatusText(ConfigStatus code)
{
    for (const auto& row : kConfigStatusTexts)
        if (row.code == code)
            return row.text;
    return nullptr;
}
