#pragma once
// What a Windows test looks at and prepares on the machine: files and
// folders, registry keys and values. Read through the system's own calls,
// as the programs under test see them.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// --- Files and folders ---

// Whether a file or a folder of that name is there.
bool Exists(const std::wstring& path);
bool IsFolder(const std::wstring& path);

// One name in a folder, as the file system lists it.
struct FolderEntry {
  std::wstring name;
  DWORD attributes = 0;
  bool IsFolder() const { return attributes & FILE_ATTRIBUTE_DIRECTORY; }
  bool IsLink() const { return attributes & FILE_ATTRIBUTE_REPARSE_POINT; }
};

// What `folder` holds whose name matches `pattern` ("*": everything), but
// "." and "..", in the order the file system lists it; empty for an empty
// or missing folder.
std::vector<FolderEntry> FolderEntries(const std::wstring& folder, const std::wstring& pattern = L"*");

// The names in `folder`, as the file system stores them, sorted and joined
// by "|"; empty for an empty or missing folder.
std::wstring Names(const std::wstring& folder);

// Reads and writes whole files; throws setup::Error when the file cannot be
// opened or written.
std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);

// Removes a folder tree, clearing read-only attributes on the way. A link
// in it goes as the link: what it points at stays.
void RemoveTree(const std::wstring& path);
// The same for everything in `folder`, keeping the folder.
void EmptyFolder(const std::wstring& folder);

// Makes `link` a link to the existing folder `target`: a junction where the
// system makes them; under Wine, which makes none, a symbolic link made by
// the host's own "ln", which Wine shows as a link (a reparse point) by its
// name. Waits until it is there; throws when it cannot be made.
void MakeFolderLink(const std::wstring& link, const std::wstring& target);

// Removes the link `link` itself, never what it points at; under Wine,
// which cannot remove a host link to a folder that holds something, with
// the host's own "rm". Waits until it is gone.
void RemoveFolderLink(const std::wstring& link);

// --- The registry ---
// `view` names the registry view of HKLM\Software (KEY_WOW64_32KEY or
// KEY_WOW64_64KEY); 0 is this program's own.

bool KeyExists(HKEY root, const std::wstring& key, REGSAM view = 0);
bool ValueExists(HKEY root, const std::wstring& key, const wchar_t* name);

// The text of a REG_SZ value and the number of a REG_DWORD value; nothing
// when the value is missing or of another type.
std::optional<std::wstring> RegText(HKEY root, const std::wstring& key, const wchar_t* name);
std::optional<DWORD> RegNumber(HKEY root, const std::wstring& key, const wchar_t* name);

// Writes a value (`type` REG_SZ or REG_EXPAND_SZ for a text), creating its
// key when missing; the system's status.
LSTATUS SetRegText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& text,
                   DWORD type = REG_SZ);
LSTATUS SetRegNumber(HKEY root, const std::wstring& key, const wchar_t* name, DWORD number);

// One registry value (`name` nullptr: the key's default value), put back as
// it was, its type and bytes or its absence, when the guard goes; the key
// is made again when it was removed meanwhile.
class SavedRegValue {
 public:
  SavedRegValue(HKEY root, std::wstring key, const wchar_t* name);
  SavedRegValue(const SavedRegValue&) = delete;
  SavedRegValue& operator=(const SavedRegValue&) = delete;
  ~SavedRegValue();

  LSTATUS SetText(const std::wstring& text, DWORD type = REG_SZ) { return SetRegText(root_, key_, name_, text, type); }
  LSTATUS SetNumber(DWORD number) { return SetRegNumber(root_, key_, name_, number); }
  void Remove() { RegDeleteKeyValueW(root_, key_.c_str(), name_); }

 private:
  HKEY root_;
  std::wstring key_;
  const wchar_t* name_;
  std::optional<std::string> saved_;  // the bytes; none: no such value
  DWORD savedType_ = REG_NONE;
};

}  // namespace testing_support
