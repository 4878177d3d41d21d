#pragma once
// A small registry accessor: one root, at most one open key, values read and
// written by name. Key paths and texts are GBK; a leading backslash is
// allowed and every path is taken from the root.
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/handles.h"

namespace win {

class Registry {
 public:
  // `access` is what every OpenKey requests, e.g. GENERIC_READ | KEY_SET_VALUE.
  Registry(HKEY root, REGSAM access) : root_(root), access_(access) {}

  // Closes the open key when the root changes.
  void SetRoot(HKEY root);
  HKEY root() const { return root_; }

  // Opens `path` below the root, creating missing keys when `canCreate`,
  // and returns the system's status: ERROR_SUCCESS, or the reason no key is
  // open now (the key open before is closed either way).
  [[nodiscard]] LSTATUS OpenKey(std::string_view path, bool canCreate);
  // The same for a key the caller cannot do without: on failure no key is
  // open and setup::Error names the key and the system's reason.
  void OpenKeyOrThrow(std::string_view path, bool canCreate);
  void CloseKey() { key_.reset(); }
  bool HasOpenKey() const { return key_.valid(); }

  // A 32-bit number, true when nonzero. Throws setup::Error when no key is
  // open, the value is missing or it is not a REG_DWORD.
  bool ReadBool(std::string_view name) const;
  // The text of a REG_SZ or REG_EXPAND_SZ value, unexpanded, up to its first
  // NUL. A missing value (or no open key) reads as empty; a value of another
  // type throws setup::Error.
  std::string ReadString(std::string_view name) const;
  // The strings of a REG_MULTI_SZ value, up to the first empty one. A
  // missing value (or no open key) reads as none; a value of another type
  // throws setup::Error.
  std::vector<std::string> ReadStrings(std::string_view name) const;

  // Each throws setup::Error when the value cannot be written.
  void WriteString(std::string_view name, std::string_view value);
  void WriteInteger(std::string_view name, int32_t value);
  // A REG_MULTI_SZ of `values` (empty ones left out: they would end it).
  void WriteStrings(std::string_view name, const std::vector<std::string>& values);
  void WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }

  // What the open key holds: the number of its subkeys and the names of
  // its values (GBK). Throws setup::Error when no key is open or it cannot
  // be read.
  struct Contents {
    DWORD subkeys = 0;
    std::vector<std::string> valueNames;
  };
  Contents ReadContents() const;

  // Removal. Each returns the system's status; what is not there counts as
  // removed (ERROR_SUCCESS).
  // The value `name` of the open key (ERROR_INVALID_HANDLE when none is open).
  [[nodiscard]] LSTATUS DeleteValue(std::string_view name);
  // The key `path` below the root with its values and everything below it.
  // The open key is closed first.
  [[nodiscard]] LSTATUS DeleteTree(std::string_view path);

 private:
  std::optional<std::wstring> QueryText(std::string_view name, std::initializer_list<DWORD> types) const;
  void WriteValue(std::string_view name, DWORD type, const void* data, DWORD size);

  HKEY root_;
  REGSAM access_;
  UniqueKey key_;
};

}  // namespace win
