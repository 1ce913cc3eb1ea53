// The credentials of the security domain's stand-in and their wire form. Built on every target: the tag-engine plug-in
// keeps them in the configuration store, so nothing here needs crypt(3).
//
// Wire form, little-endian: 32-bit size of the rest, 0 for no user; user name (32-bit count, UTF-8); 16-byte domain
// GUID; 32-bit machine address; one byte for the direct flag; proof (32-bit count, bytes).
#pragma once

#include "qv/sarvoXT/ICredentials.h"

#include <string_view>
#include <vector>

namespace qv::security::host {

/// The one-way proof that a client derives from a user's name and password: no password is sent or stored. The
/// name counts without regard to case, as users are matched.
std::vector<uint8_t> DeriveProof(const bxl::WideString& userName, std::string_view password);

class Credentials : public bxl::RefCountedImplementation<ICredentials, bxl::RefCountedThreadSafePolicy>
{
public:
    /// No user.
    Credentials() = default;
    Credentials(bxl::WideString userName, const bxl::Guid& domain, uint32_t machineAddress, std::vector<uint8_t> proof,
                bool direct);

    bxl::WideString userName() const override { return m_userName; }
    bxl::Guid domain() const override { return m_domain; }
    uint32_t machineAddress() const override { return m_machineAddress; }
    bxl::SmartPtr<ICredentials> copy() const override;
    bxl::SmartPtr<ICredentials> defaultCredentials(uint32_t kind) const override;
    bxl::BufferWrapper proof() const override;
    bool isDirect() const override { return m_direct; }
    uint32_t serializedSize() const override;
    void serialize(char*& cursor, char* end) const override;
    void deserialize(const unsigned char*& position, const unsigned char* end) override;

    /// No user name: the form of size 0.
    bool isEmpty() const { return m_userName.empty(); }

private:
    uint32_t RestSize() const;

    bxl::WideString m_userName;
    bxl::Guid m_domain;
    uint32_t m_machineAddress = 0;
    std::vector<uint8_t> m_proof;
    bool m_direct = false;
};

} // namespace qv::security::host
