// The functional units of a device: those that serve the whole device and those that belong to one of its
// acquisition units. The device finds each by its unit code.
#pragma once

#include <cstdint>

class GlobalFunctionalUnit
{
public:
    virtual ~GlobalFunctionalUnit() = default;
    virtual uint32_t GetUnitCode() const = 0;
    virtual void NotifyOfDyingProcess(int32_t&) {}
};

class AcqUnitFunctionalUnit
{
public:
    explicit AcqUnitFunctionalUnit(uint32_t acqUnit) : m_acqUnit(acqUnit) {}
    virtual ~AcqUnitFunctionalUnit() = default;

    uint32_t GetAcqUnitNumber() const { return m_acqUnit; }
    virtual uint32_t GetUnitCode() const = 0;
    virtual void NotifyOfDyingProcess(int32_t&) {}

private:
    uint32_t m_acqUnit;
};
