// A host text (a machine, an address, or a pattern of either) with the rights of clients on matching machines.
#pragma once

#include "qv/bxl/StringBase.h"
#include "qv/security/AccessRights.h"

namespace qv::security {

class HostEntry
{
public:
    /// Empty text, no rights.
    HostEntry();
    HostEntry(const bxl::WideString& host, const AccessRights& rights);
    HostEntry(const unsigned char*& cursor, const unsigned char* end);
    HostEntry(const HostEntry& other);
    HostEntry& operator=(const HostEntry& other);
    virtual ~HostEntry();

    void swap(HostEntry& other) noexcept;

    const bxl::WideString& getHost() const noexcept { return m_host; }
    void setHost(const bxl::WideString& host) { m_host = host; }
    const AccessRights& getRights() const noexcept { return m_rights; }
    void setRights(const AccessRights& rights) { m_rights = rights; }

    /// By host text, ignoring letter case, then by rights.
    int compare(const HostEntry& other) const;
    friend bool operator==(const HostEntry& a, const HostEntry& b) { return a.compare(b) == 0; }
    friend bool operator!=(const HostEntry& a, const HostEntry& b) { return a.compare(b) != 0; }
    friend bool operator<(const HostEntry& a, const HostEntry& b) { return a.compare(b) < 0; }
    friend bool operator>(const HostEntry& a, const HostEntry& b) { return a.compare(b) > 0; }
    friend bool operator<=(const HostEntry& a, const HostEntry& b) { return a.compare(b) <= 0; }
    friend bool operator>=(const HostEntry& a, const HostEntry& b) { return a.compare(b) >= 0; }

    /// Size, mask 3, the host as a count and UTF-8, then the rights' record.
    uint32_t serializationSize() const;
    /// Checks that the whole record fits before it writes anything.
    void serialize(unsigned char*& cursor, unsigned char* end) const;
    void deserialize(const unsigned char*& cursor, const unsigned char* end);

private:
    bxl::WideString m_host;
    AccessRights m_rights;
};

} // namespace qv::security
