/*
 * Implements Registry over the wide registry API: each GBK path, name or text is converted to
 * UTF-16 on every call, and names in messages are shown as UTF-8. OpenKey sets the one open key in
 * `key_`, which the read and write methods need; SetRoot, OpenKey and DeleteTree close it first.
 * The text reads share QueryText, which grows its buffer until the value fits. Read and write
 * failures throw setup::Error, while removals return the status.
 */
#include "win/registry.h"

#include <algorithm>
#include <vector>

#include "base/error.h"
#include "base/strings.h"
#include "win/system_error.h"
#include "win/text.h"

namespace win {
namespace {

// Leading backslashes are dropped, so "\\Software\\X" and "Software\\X" name the same key below
// `root_`.
std::wstring KeyPathFromRoot(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  return WideFromGbk(path);
}

// A key or value name (GBK) as a message (UTF-8) shows it.
std::string Quoted(std::string_view name) { return setup::Quoted(Utf8FromGbk(name)); }

}  // namespace

void Registry::SetRoot(HKEY root) {
  if (root != root_) CloseKey();
  root_ = root;
}

LSTATUS Registry::OpenKey(std::string_view path, bool canCreate) {
  CloseKey();
  const std::wstring wide = KeyPathFromRoot(path);
  HKEY key = nullptr;
  LSTATUS status;
  if (canCreate) {
    status = RegCreateKeyExW(root_, wide.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access_,
                             nullptr, &key, nullptr);
  } else {
    status = RegOpenKeyExW(root_, wide.c_str(), 0, access_, &key);
  }
  // `key_` takes the handle only on success; after a failure it stays empty from the CloseKey
  // above.
  if (status == ERROR_SUCCESS) key_.reset(key);
  return status;
}

void Registry::OpenKeyOrThrow(std::string_view path, bool canCreate) {
  const LSTATUS status = OpenKey(path, canCreate);
  if (status != ERROR_SUCCESS) ThrowSystemError("Cannot open registry key " + Quoted(path), status);
}

bool Registry::ReadBool(std::string_view name) const {
  if (!key_) throw setup::Error("No registry key is open to read " + Quoted(name));
  // `size` goes in as 4 and comes back as the stored byte count. An 8-byte value fails with
  // ERROR_MORE_DATA and throws the same type error.
  DWORD type = 0, value = 0, size = sizeof(value);
  const LSTATUS status = RegQueryValueExW(key_.get(), WideFromGbk(name).c_str(), nullptr, &type,
                                          reinterpret_cast<BYTE*>(&value), &size);
  if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) {
    throw setup::Error("Invalid data type for registry value " + Quoted(name));
  }
  return value != 0;
}

// The data of value `name` of the open key as text (UTF-16), and its type;
// nothing when the value (or the open key) is missing. `types` are the ones
// accepted; another throws setup::Error.
std::optional<std::wstring> Registry::QueryText(std::string_view name, std::initializer_list<DWORD> types) const {
  if (!key_) return std::nullopt;
  const std::wstring wname = WideFromGbk(name);
  // The buffer starts at 256 bytes. On ERROR_MORE_DATA it grows to the reported size plus one
  // wchar_t and the read is repeated, for example 600 bytes grows to 602. The loop also covers a
  // value that grows between reads.
  std::vector<BYTE> data(256);
  DWORD type = 0;
  for (;;) {
    DWORD size = static_cast<DWORD>(data.size());
    const LSTATUS status = RegQueryValueExW(key_.get(), wname.c_str(), nullptr, &type, data.data(), &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status == ERROR_MORE_DATA) {
      data.resize(size + sizeof(wchar_t));
      continue;
    }
    if (status != ERROR_SUCCESS) ThrowSystemError("Cannot read registry value " + Quoted(name), status);
    if (std::find(types.begin(), types.end(), type) == types.end()) {
      throw setup::Error("Invalid data type for registry value " + Quoted(name));
    }
    // The character count is the returned byte count, capped at the buffer, halved; an odd count
    // of 9 bytes gives 4 characters. Trailing NULs are kept for the callers to trim.
    return std::wstring(reinterpret_cast<const wchar_t*>(data.data()), std::min<size_t>(size, data.size()) / sizeof(wchar_t));
  }
}

std::string Registry::ReadString(std::string_view name) const {
  std::wstring text = QueryText(name, {REG_SZ, REG_EXPAND_SZ}).value_or(L"");
  // The stored text may lack its terminator; stop at the first NUL.
  if (const size_t nul = text.find(L'\0'); nul != std::wstring::npos) text.resize(nul);
  return GbkFromWide(text);
}

std::vector<std::string> Registry::ReadStrings(std::string_view name) const {
  const std::wstring data = QueryText(name, {REG_MULTI_SZ}).value_or(L"");
  std::vector<std::string> strings;
  // Each string ends with a NUL, the list with an empty one; the last may
  // lack its terminator.
  for (size_t from = 0; from < data.size();) {
    // A missing NUL is treated as the end, so L"a\0b" yields "a" and "b". L"a\0\0b" yields only
    // "a", because the empty string ends the list.
    const size_t nul = std::min(data.find(L'\0', from), data.size());
    if (nul == from) break;
    strings.push_back(GbkFromWide(std::wstring_view(data).substr(from, nul - from)));
    from = nul + 1;
  }
  return strings;
}

void Registry::WriteValue(std::string_view name, DWORD type, const void* data, DWORD size) {
  const LSTATUS status =
      key_ ? RegSetValueExW(key_.get(), WideFromGbk(name).c_str(), 0, type, static_cast<const BYTE*>(data), size)
           : ERROR_INVALID_HANDLE;
  if (status != ERROR_SUCCESS) ThrowSystemError("Cannot write registry value " + Quoted(name), status);
}

void Registry::WriteString(std::string_view name, std::string_view value) {
  const std::wstring wide = WideFromGbk(value);
  // The size counts the terminator: "abc" is 4 characters, 8 bytes.
  WriteValue(name, REG_SZ, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

void Registry::WriteStrings(std::string_view name, const std::vector<std::string>& values) {
  std::wstring data;
  for (const std::string& value : values) {
    if (value.empty()) continue;  // an empty string would end the list
    data += WideFromGbk(value);
    data += L'\0';
  }
  // For {"a", "b"} the data is "a\0b\0\0", 5 characters or 10 bytes. With no values it is a single
  // NUL of 2 bytes.
  data += L'\0';
  WriteValue(name, REG_MULTI_SZ, data.c_str(), static_cast<DWORD>(data.size() * sizeof(wchar_t)));
}

void Registry::WriteInteger(std::string_view name, int32_t value) {
  // The bits are stored unchanged, so -1 reads back as 0xFFFFFFFF, which ReadBool treats as true.
  WriteValue(name, REG_DWORD, &value, sizeof(value));
}

Registry::Contents Registry::ReadContents() const {
  if (!key_) throw setup::Error("No registry key is open to read");
  Contents contents;
  DWORD values = 0, longestName = 0;
  LSTATUS status = RegQueryInfoKeyW(key_.get(), nullptr, nullptr, nullptr, &contents.subkeys, nullptr, nullptr, &values,
                                    &longestName, nullptr, nullptr, nullptr);
  if (status != ERROR_SUCCESS) ThrowSystemError("Cannot read a registry key", status);
  std::wstring name;
  for (DWORD i = 0; i < values; ++i) {
    // `longestName` excludes the terminator, hence the +1. The buffer and `length` are reset each
    // round because RegEnumValueW overwrites `length` with the name's length.
    name.assign(longestName + 1, L'\0');
    DWORD length = static_cast<DWORD>(name.size());
    status = RegEnumValueW(key_.get(), i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;  // a value went meanwhile
    if (status != ERROR_SUCCESS) ThrowSystemError("Cannot read a registry key", status);
    contents.valueNames.push_back(GbkFromWide(name.substr(0, length)));
  }
  return contents;
}

LSTATUS Registry::DeleteValue(std::string_view name) {
  if (!key_) return ERROR_INVALID_HANDLE;
  const LSTATUS status = RegDeleteValueW(key_.get(), WideFromGbk(name).c_str());
  // A missing value counts as removed.
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

LSTATUS Registry::DeleteTree(std::string_view path) {
  CloseKey();
  const std::wstring wide = KeyPathFromRoot(path);
  // An empty path would name the root itself: never removed.
  if (wide.empty()) return ERROR_INVALID_PARAMETER;
  const LSTATUS status = RegDeleteTreeW(root_, wide.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace win
