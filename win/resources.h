#pragma once
// The resources a module carries.
#include <windows.h>

#include <cstdint>
#include <span>

namespace win {

// The bytes of the RCDATA resource `name` (a name, or an id made with
// MAKEINTRESOURCEW) of `module`, as stored; they stay valid while the module
// is loaded. Throws setup::Error naming the resource when it is missing.
std::span<const uint8_t> RcData(HMODULE module, const wchar_t* name);

}  // namespace win
