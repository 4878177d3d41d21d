/*
 * Finds, loads and locks an RCDATA resource, running each step only when the one before succeeded.
 * The locked pointer and SizeofResource become the span.
 */
#include "win/resources.h"

#include <string>

#include "base/error.h"
#include "win/text.h"

namespace win {

std::span<const uint8_t> RcData(HMODULE module, const wchar_t* name) {
  HRSRC info = FindResourceW(module, name, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL handle = info ? LoadResource(module, info) : nullptr;
  const void* data = handle ? LockResource(handle) : nullptr;
  if (!data) {
    // An integer id is shown as its number, for example "Resource 101 not found".
    const std::string shown = IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<uintptr_t>(name))
                                                   : Utf8FromWide(name);
    throw setup::Error("Resource " + shown + " not found");
  }
  return {static_cast<const uint8_t*>(data), SizeofResource(module, info)};
}

}  // namespace win
