// A unit of a board of the older generation, as INI camera files see it: every attribute keeps what it is given.
#pragma once

#include "tests/vexa/attributes/TestAttributes.h"
#include "vexa/source/User/Attributes/BoardAttributeOwner.h"
#include "vexa/source/User/CameraFile/UnitBinding.h"

#include "vexa/VexaAttributes.h"
#include "vexa/VexaStatus.h"

namespace test {

/// A board of the older generation as camera files see it: its type, a qualifying revision, and nothing else.
class OldBoard final : public BoardAttributeOwner
{
public:
    explicit OldBoard(uint32_t type) : boardType(type)
    {
        info.busType = 0;
        info.revision = 7;
        missing.unreadable = kErrAttributeNotSupported;
        int32_t status = 0;
        map.Build(static_cast<BoardAttributeOwner*>(this), rows, &DefaultAttributeEntry::zavenna, status);
    }
    const ConfigurationInfo& GetConfigurationInfo() const override { return info; }
    VEXADeviceHandle GetDeviceHandle() const override { return Globals::SpecialNonExistantDeviceId; }
    const void* GetBusDevice() const override { return nullptr; }
    AttributeMap& GetAttributeMap() override { return map; }
    uint32_t GetNumIOPins(TriggerPinType::Enum) const override { return 0; }
    uint32_t GetTriggerState(TriggerPinType::Enum, int32_t&) override { return 0; }
    KPString GetAssociatedInterfaceFilename() const override { return KPString(""); }

    ConfigurationInfo info{};
    StoredAttribute<uint32_t> boardType;
    StoredAttribute<uint32_t> missing{0, kErrAttributeNotSupported};
    const DefaultAttributeEntry rows[2] = {{kAttrBoardType, &boardType}, {kAttrInvalidU32, &missing}};
    AttributeMap map;
};

/// A unit of such a board whose every attribute keeps what it is given: the catch-alls stand in for the ones it
/// does not name.
class OldUnit final : public CameraFileUnit
{
public:
    explicit OldUnit(uint32_t boardType) : board(boardType)
    {
        int32_t status = 0;
        map.Build(nullptr, rows, &DefaultAttributeEntry::zavenna, status);
    }
    AttributeMap& GetUnitAttributeMap() override { return map; }
    BoardAttributeOwner* GetBoardAttributeOwner() override { return &board; }
    uint32_t GetInterfaceId() const override { return 1; }
    QVVEXAShared::Rect FitAcqWindow(const QVVEXAShared::Rect& window, int32_t&) override
    {
        // The board takes widths in steps of eight.
        return QVVEXAShared::Rect(window.left, window.top, window.width / 8 * 8, window.height);
    }
    template <typename T>
    T At(uint32_t id)
    {
        int32_t status = 0;
        return Get<T>(id, status);
    }

    OldBoard board;
    StoredAttribute<uint32_t> gain{0};
    StoredAttribute<uint32_t> linePixelsRef{0};
    StoredAttribute<double> whiteLevel{0.0};
    StoredAttribute<uint32_t> cameraType{0};
    StoredAttribute<QVVEXAShared::Rect> maxImage;
    StoredAttribute<QVVEXAShared::Rect> cameraMax{QVVEXAShared::Rect(0, 0, 640, 480)};
    StoredAttribute<QVVEXAShared::Rect> tapValid;
    StoredAttribute<uint32_t> anyU32{0};
    StoredAttribute<double> anyDouble{0.0};
    StoredAttribute<KPString> anyText;
    StoredAttribute<QVVEXAShared::Rect> anyRect;
    const DefaultAttributeEntry rows[11] = {
        {kAttrAnalogGain, &gain},        {kAttrLinePixelsRef, &linePixelsRef}, {kAttrWhiteLevel, &whiteLevel},
        {kAttrCameraType, &cameraType},  {kAttrMaxImageRect, &maxImage},       {kAttrCameraMaxImageRect, &cameraMax},
        {kAttrTapValidRect0, &tapValid}, {kAttrInvalidU32, &anyU32},           {kAttrInvalidDouble, &anyDouble},
        {kAttrInvalidString, &anyText},  {kAttrInvalidRect, &anyRect}};
    AttributeMap map;
};

} // namespace test
