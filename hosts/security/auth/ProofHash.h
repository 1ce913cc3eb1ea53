// crypt(3) over a proof: the form in which [users] keeps what a user's client will send.
#pragma once

#include <span>
#include <string>

namespace qv::security::host {

/// A new hash of `proof` with a fresh salt and the system's preferred method; empty when crypt(3) fails.
std::string HashProof(std::span<const uint8_t> proof);
/// True when `proof` gives `hash` again. A hash that crypt(3) cannot read matches nothing.
bool ProofMatches(std::span<const uint8_t> proof, const std::string& hash);

} // namespace qv::security::host
