// crypt(3) over a proof: the form in which [users] keeps what a user's client will send.
#pragma once

#include <span>
#include <string>

namespace qv::security::host {

/// A new hash of `proof` with a fresh salt and the system's preferred method; empty when crypt(3) fails.
std::string HashProof(std::span<const uint8_t> proof);
enum class ProofCheck
{
    matches,
    differs,
    /// crypt(3) cannot read the hash, or it is no hash at all: it matches nothing.
    unreadableHash,
};

/// Whether `proof` gives `hash` again.
ProofCheck CheckProof(std::span<const uint8_t> proof, const std::string& hash);

} // namespace qv::security::host
