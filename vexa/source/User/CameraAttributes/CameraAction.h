// One step that a camera file asks of an acquisition unit when the attribute or value that holds it takes effect.
// The kinds (clock, interface settings, pattern generator, serial command) derive from it.
#pragma once

#include "vexa/source/User/CameraAttributes/CameraAttributeTicket.h"
#include "vexa/source/User/CameraFile/CameraFileText.h"

#include <cstdint>
#include <cstdio>

class CameraActionList;

/// The action kinds by the numbers that the camera file and camera-file editing use.
namespace CameraActionKind {
enum Enum : uint32_t
{
    Clock = 0,
    Interface = 1,
    PG = 2,
    Serial = 3,
};
inline constexpr uint32_t kCount = 4;
} // namespace CameraActionKind

class CameraAction : public CameraAttributeTicket
{
public:
    /// A copy for `unit`, with no owner; null with an error held or without memory (0xBFF60003).
    virtual CameraAction* Clone(AcqUnitAttributeOwner* unit, int32_t& status) const = 0;
    /// The action's camera-file block at `level` (three blanks a level).
    virtual void Print(FILE* file, uint32_t level) const = 0;
    // The work of each lifecycle step; the base does nothing and leaves the status alone.
    virtual void Initialize(int32_t&) {}
    virtual void Uninitialize(int32_t&) {}
    virtual void ConfigureBoard(int32_t&) {}
    virtual void UnconfigureBoard(int32_t&) {}

    /// The list that holds the action; set by that list when it takes the action.
    CameraActionList* m_owner = nullptr;

protected:
    explicit CameraAction(AcqUnitAttributeOwner* unit) : CameraAttributeTicket(unit) {}
    CameraAction(const CameraAction& other) : CameraAttributeTicket(other) {}
};
