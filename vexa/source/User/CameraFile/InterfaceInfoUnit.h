// What an interface description needs of the acquisition unit it is applied to or captured from: the unit's and its
// board's attributes (through the binders' face), the attribute keys of both, the unit's acquisition triggers and its
// tap geometry.
#pragma once

#include "vexa/source/User/Attributes/AttributeBinderUnit.h"
#include "vexa/source/User/Attributes/AttributeMap.h"

#include "vexa/shared/Rect.h"

#include <cstdint>
#include <vector>

/// One acquisition trigger of a description, in the acquisition triggers' own terms.
struct InterfaceTriggerRecord
{
    uint32_t type = 0;       // pin type: 0 external, 1 inter-board bus, 3 isolated in, 4 isolated out, 6 software
    uint32_t number = 0;     // line within the pin type
    uint32_t action = 0;     // 1 start of acquisition, 2 next buffer list, 3 each buffer, 4 end of acquisition
    uint32_t polarity = 0;   // 1 active high, 0 active low
    double delay = 0.0;      // in delayUnits
    uint32_t delayUnits = 0; // 4 encoder counts, 5 milliseconds

    friend bool operator==(const InterfaceTriggerRecord&, const InterfaceTriggerRecord&) = default;
};

class InterfaceInfoUnit : public AttributeBinderUnit
{
public:
    /// Appends the keys of the board's attributes and then of the unit's, as the attribute-key export lists them.
    virtual void GetAttributeKeys(std::vector<AttributeKey>& keys, int32_t& status) = 0;
    /// Refused while the unit runs or is paused (0xBFF60021); steps a configured unit down to initialized first.
    virtual void ConfigureTriggerTimed(const InterfaceTriggerRecord& trigger, int32_t& status) = 0;
    /// The unit's acquisition triggers in list order.
    virtual std::vector<InterfaceTriggerRecord> GetAcquisitionTriggers() = 0;
    /// The taps that the unit's camera description defines: its non-empty tap valid rectangles.
    virtual uint32_t CountTapValidRects() = 0;
    /// The window fitted to the unit's tap geometry, or the all-zero rectangle with the error.
    virtual QVVEXAShared::Rect FitAcqWindowForUnit(const QVVEXAShared::Rect& window, uint32_t shrink,
                                                   uint32_t sizeFirst, int32_t& status) = 0;

protected:
    ~InterfaceInfoUnit() = default;
};
