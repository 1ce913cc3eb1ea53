// The common base of every object of the camera model that camera-file editing names by id (attributes, their
// values, actions, expression lists).
#pragma once

#include "vexa/source/User/Buffer/SyncLock.h"

#include <cstdint>

class AcqUnitAttributeOwner;

class CameraAttributeTicket
{
public:
    /// The counter that every ticket draws from; each ticket adds kIdStep and sets kIdMark.
    static constexpr uint32_t kFirstIdCounter = 0x000C3E01;
    static constexpr uint32_t kIdStep = 456;
    static constexpr uint32_t kIdMark = 0x80000000;

    virtual ~CameraAttributeTicket() = default;
    CameraAttributeTicket& operator=(const CameraAttributeTicket&) = delete;

    uint32_t GetId() const { return m_id; }
    AcqUnitAttributeOwner* GetUnit() const { return m_unit; }

protected:
    explicit CameraAttributeTicket(AcqUnitAttributeOwner* unit);
    /// A copy never keeps the id of what it copies.
    CameraAttributeTicket(const CameraAttributeTicket& other);

    AcqUnitAttributeOwner* m_unit;

private:
    const uint32_t m_id;
};

/// The model's names compare without regard to case, byte by byte.
bool SameCameraName(const char* a, const char* b);
