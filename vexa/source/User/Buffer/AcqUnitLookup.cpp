/*
 * Forwards id lookups to the function installed last, which is held in one atomic pointer.
 */
#include "vexa/source/User/Buffer/AcqUnitLookup.h"

#include <atomic>

namespace {

std::atomic<AcqUnitLookup> installedLookup{nullptr};

} // namespace

void InstallAcqUnitLookup(AcqUnitLookup lookup)
{
    installedLookup = lookup;
}

std::unique_ptr<AcqUnitReference> FindAcqUnit(uint32_t publicId)
{
    // Read once, so that the null test and the call use the same pointer even if another thread
    // replaces it.
    const AcqUnitLookup lookup = installedLookup;
    if (lookup == nullptr || publicId == 0)
        return nullptr;
    return lookup(publicId);
}
