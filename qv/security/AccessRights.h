// A set of 32 rights, each allowed, denied or not specified.
#pragma once

#include <cstdint>

namespace qv::security {

class AccessRights
{
public:
    enum Setting : uint32_t
    {
        allow = 0,
        deny = 1,
        unspecified = 2,
    };

    /// Nothing allowed, nothing denied.
    constexpr AccessRights() = default;
    constexpr AccessRights(uint32_t allowed, uint32_t denied) : m_allowed(allowed), m_denied(denied) {}
    /// Raises `DeserializationError` for a record that the input does not hold.
    AccessRights(const unsigned char*& cursor, const unsigned char* end);
    virtual ~AccessRights();

    /// Any other setting changes nothing.
    void set(const uint32_t& mask, const Setting& setting);
    /// `allow` when any bit of the mask is allowed, else `deny` when any is denied.
    Setting check(uint32_t mask) const;
    /// Denial wins.
    void merge(const AccessRights& other);
    /// Every bit not yet specified becomes allowed or denied.
    void fill(bool allow);

    /// By the allowed mask, then the denied mask, as unsigned numbers.
    int compare(const AccessRights& other) const;
    friend bool operator==(const AccessRights& a, const AccessRights& b) { return a.compare(b) == 0; }
    friend bool operator!=(const AccessRights& a, const AccessRights& b) { return a.compare(b) != 0; }
    friend bool operator<(const AccessRights& a, const AccessRights& b) { return a.compare(b) < 0; }
    friend bool operator>(const AccessRights& a, const AccessRights& b) { return a.compare(b) > 0; }
    friend bool operator<=(const AccessRights& a, const AccessRights& b) { return a.compare(b) <= 0; }
    friend bool operator>=(const AccessRights& a, const AccessRights& b) { return a.compare(b) >= 0; }

    uint32_t allowed() const noexcept { return m_allowed; }
    uint32_t denied() const noexcept { return m_denied; }

    /// Size 16, mask 3, the allowed mask, the denied mask.
    uint32_t serializationSize() const { return kRecordSize; }
    void serialize(unsigned char*& cursor, unsigned char* end) const;
    /// Fields whose mask bit is clear keep their value; the cursor moves by the declared size.
    void deserialize(const unsigned char*& cursor, const unsigned char* end);

    static const AccessRights noAccess;
    static const AccessRights readWriteAccess;
    static const AccessRights fullAccess;

private:
    static constexpr uint32_t kRecordSize = 16;

    uint32_t m_allowed = 0;
    uint32_t m_denied = 0;
};

} // namespace qv::security
