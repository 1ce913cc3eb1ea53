// How the buffer code reaches the acquisition unit behind an interface id: through the board registry's lookup,
// which the registry installs when the module loads. Until then, and after it is removed, no id names a unit.
#pragma once

#include "vexa/source/User/Interrupt/AcqUnitServices.h"

#include <cstdint>
#include <memory>

/// A unit found by id. It holds one board reference and one access hold, and gives both back when destroyed.
class AcqUnitReference
{
public:
    virtual ~AcqUnitReference() = default;
    virtual AcqUnitServices& GetUnit() = 0;
};

/// The registry's lookup: null when no open unit has that interface or session id.
using AcqUnitLookup = std::unique_ptr<AcqUnitReference> (*)(uint32_t publicId);

/// Installs the registry's lookup; null removes it.
void InstallAcqUnitLookup(AcqUnitLookup lookup);

/// The unit of an id with its reference and hold, or null.
std::unique_ptr<AcqUnitReference> FindAcqUnit(uint32_t publicId);
