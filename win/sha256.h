#pragma once
// SHA-256 by the system's own cryptography (CNG): the digest that binds the
// installed record to the product key.
#include <array>
#include <cstdint>
#include <span>

namespace win {

// The SHA-256 of `bytes`, computed by bcrypt.dll (loaded from the system
// folder, never from beside the program). Throws setup::Error with the
// system's status when the system cannot compute it.
std::array<uint8_t, 32> Sha256(std::span<const uint8_t> bytes);

}  // namespace win
