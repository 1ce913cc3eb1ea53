// An acquisition unit with no hardware behind it: its region accepts every rectangle as it is, its trigger is the
// third-generation one and the frame-start interrupt does nothing. Tests derive from it what they script.
#pragma once

#include "vexa/source/User/Board/ROI.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/TriggerDrive/AcquisitionTrigger.h"

namespace boardtest {

class WholeRectROI final : public ROI
{
public:
    using ROI::ROI;
    QVVEXAShared::Rect Evaluate(const QVVEXAShared::Rect& rect) const override { return rect; }
};

class UnitWithoutHardware : public VEXAAcqUnit
{
public:
    UnitWithoutHardware(VEXABoard* board, int32_t& status) : VEXAAcqUnit(board, board->GetDeviceHandle(), 0, status) {}

    ROI* CreateROI(int32_t&) override { return new WholeRectROI(this); }
    AcquisitionTrigger* CreatePrototypeAcquisitionTrigger() override { return new AcquisitionTriggerThirdGen(this); }
    void EnableFrameStartInterrupt(int32_t&) override {}
    void ReleaseFrameStartInterrupt(int32_t&) override {}
};

} // namespace boardtest
