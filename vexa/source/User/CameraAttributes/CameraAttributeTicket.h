// The common base of every object of the camera model that camera-file editing names by id (attributes, their
// values, actions, expression lists), and the scoped holder of the model's locks.
#pragma once

#include "platform/ksl/Sync.h"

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

/// Holds a model lock for a scope with no time limit; a lock that cannot be taken lets the holder run without it.
class ModelLockHold
{
public:
    explicit ModelLockHold(iSync* lock);
    ~ModelLockHold();
    ModelLockHold(const ModelLockHold&) = delete;
    ModelLockHold& operator=(const ModelLockHold&) = delete;

private:
    iSync* m_held;
};

/// The model's names compare without regard to case, byte by byte.
bool SameCameraName(const char* a, const char* b);
