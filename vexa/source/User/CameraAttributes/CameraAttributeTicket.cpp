#include "vexa/source/User/CameraAttributes/CameraAttributeTicket.h"

#include "vexa/shared/KPAtomic.h"

#include <cctype>

namespace {

uint32_t camAttrIdCtr = CameraAttributeTicket::kFirstIdCounter;

uint32_t NextTicketId()
{
    return kpAtomicAdd(&camAttrIdCtr, static_cast<int32_t>(CameraAttributeTicket::kIdStep)) |
           CameraAttributeTicket::kIdMark;
}

} // namespace

CameraAttributeTicket::CameraAttributeTicket(AcqUnitAttributeOwner* unit) : m_unit(unit), m_id(NextTicketId()) {}

CameraAttributeTicket::CameraAttributeTicket(const CameraAttributeTicket& other)
    : m_unit(other.m_unit), m_id(NextTicketId())
{}

bool SameCameraName(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    for (;; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
        if (*a == '\0')
            return true;
    }
}
