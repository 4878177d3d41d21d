/*
 * Probes the machine through Win32 calls as the programs under test would, for Windows tests. The
 * file helpers list, read, write and remove folder trees; RemoveTree and EmptyFolder call each
 * other, and each hands any link it meets to RemoveFolderLink, so a target's content is never
 * walked or deleted. MakeFolderLink and RemoveFolderLink use the system call first and fall back,
 * under Wine, to running the host's ln or rm and polling until the path appears or goes. The
 * registry helpers wrap RegGetValueW and RegSetKeyValueW, and SavedRegValue reads a value when
 * built and writes it back when destroyed.
 */
#include "probes.h"

#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "base/error.h"
#include "win/handles.h"
#include "win/text.h"

namespace testing_support {

// --- Files and folders ---

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::wstring& path) {
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so without the first
  // test a missing path would count as a folder.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<FolderEntry> FolderEntries(const std::wstring& folder, const std::wstring& pattern) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW data;
  // FindFirstFileW already fills `data` with the first match, hence the do-while; a missing folder
  // or no match gives an invalid handle and an empty list.
  const win::UniqueFind find(FindFirstFileW((folder + L"\\" + pattern).c_str(), &data));
  if (!find) return entries;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") entries.push_back({name, data.dwFileAttributes});
  } while (FindNextFileW(find.get(), &data));
  return entries;
}

std::wstring Names(const std::wstring& folder) {
  std::vector<std::wstring> names;
  for (const FolderEntry& entry : FolderEntries(folder)) names.push_back(entry.name);
  // Sorting makes the result independent of the listing order: entries "b" and "a" give "a|b".
  std::sort(names.begin(), names.end());
  std::wstring joined;
  for (const auto& n : names) joined += (joined.empty() ? L"" : L"|") + n;
  return joined;
}

std::string ReadFileBytes(const std::wstring& path) {
  win::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) throw setup::Error("cannot open " + win::Utf8FromWide(path));
  std::string bytes;
  char buffer[65536];
  DWORD n = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS empties an existing file first, and the whole content goes in one WriteFile
  // whose count must equal the size.
  win::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) throw setup::Error("cannot create " + win::Utf8FromWide(path));
  DWORD n = 0;
  if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n != bytes.size()) {
    throw setup::Error("cannot write " + win::Utf8FromWide(path));
  }
}

void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A link at `path` itself is removed as a link, before EmptyFolder could reach into what it
  // points at.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    RemoveFolderLink(path);
    return;
  }
  EmptyFolder(path);
  // Clearing the read-only attribute first keeps RemoveDirectoryW from refusing the folder;
  // failures here are not reported.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(path.c_str());
}

void EmptyFolder(const std::wstring& folder) {
  for (const FolderEntry& entry : FolderEntries(folder)) {
    const std::wstring child = folder + L"\\" + entry.name;
    // Tested before IsFolder, since a link to a folder usually carries the directory bit as well.
    if (entry.IsLink()) {
      RemoveFolderLink(child);
      continue;
    }
    SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (entry.IsFolder()) {
      RemoveTree(child);
    } else {
      DeleteFileW(child.c_str());
    }
  }
}

// --- Links ---

namespace {

// A junction (a mount point's reparse data) at the empty folder `link`.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  win::UniqueFile folder(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  const std::wstring substitute = L"\\??\\" + target;
  const size_t names = (substitute.size() + 1 + target.size() + 1) * sizeof(wchar_t);
  std::vector<char> data(8 + 8 + names);
  const auto put16 = [&](size_t at, size_t value) {
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(&data[at], &v, 2);
  };
  const uint32_t tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(&data[0], &tag, 4);
  put16(4, 8 + names);                                        // the data's length
  put16(8, 0);                                                // the substitute name's offset
  put16(10, substitute.size() * sizeof(wchar_t));             // and length
  put16(12, (substitute.size() + 1) * sizeof(wchar_t));       // the print name's offset
  put16(14, target.size() * sizeof(wchar_t));                 // and length
  std::memcpy(&data[16], substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(&data[16 + (substitute.size() + 1) * sizeof(wchar_t)], target.c_str(), (target.size() + 1) * sizeof(wchar_t));
  DWORD returned = 0;
  const bool made = folder && DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, data.data(),
                                              static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr);
  // The handle, opened without sharing, is closed before RemoveDirectoryW, which could otherwise
  // not remove the folder left by a failed attempt.
  folder.reset();
  if (!made) RemoveDirectoryW(link.c_str());
  return made;
}

// The host's path of a Windows path under Wine; empty elsewhere.
std::string UnixPath(const std::wstring& path) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  // The function is looked up at run time: it is found only in Wine's kernel32, so elsewhere the
  // result is empty.
  const auto unixName =
      reinterpret_cast<UnixName>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return {};
  char* name = unixName(path.c_str());
  if (!name) return {};
  std::string result = name;
  // The returned name is released with HeapFree on the process heap.
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// Runs the host program `program` (under Wine) with `arguments` and waits
// until `done` holds: Wine starts a host program like its own, but hands
// back no process to wait for.
void RunOnHost(const wchar_t* program, const std::wstring& arguments, const std::wstring& what,
               bool (*done)(const std::wstring&), const std::wstring& path) {
  std::wstring commandLine = std::wstring(program) + L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // The program is named through drive Z:, which in Wine's usual setup shows the host's root; the
  // command line still starts with the bare host path.
  const std::wstring exe = L"Z:" + std::wstring(program);
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    throw std::runtime_error("cannot run the host's " + win::Utf8FromWide(program) + " for " + win::Utf8FromWide(what));
  }
  // For a host program Wine starts no Windows process, and may hand back
  // handle values that are not this run's: closing one would close some
  // other handle of this program (the registry's root key, say). Only a
  // handle that is a thread's or a process's is closed.
  if (info.hThread && GetThreadId(info.hThread) != 0) CloseHandle(info.hThread);
  if (info.hProcess && GetProcessId(info.hProcess) != 0) CloseHandle(info.hProcess);
  // `done` is tried at once and then every 20 ms, for up to 30 seconds.
  for (const DWORD deadline = GetTickCount() + 30000; GetTickCount() < deadline; Sleep(20)) {
    if (done(path)) return;
  }
  throw std::runtime_error("the host's " + win::Utf8FromWide(program) + " did nothing for " + win::Utf8FromWide(what));
}

// IsThere and IsGone are the `done` checks that MakeFolderLink and RemoveFolderLink pass to
// RunOnHost.
bool IsThere(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
bool IsGone(const std::wstring& path) { return !IsThere(path); }

// The double quotes keep a host path with spaces as one argument.
std::wstring HostQuoted(const std::string& unixPath) { return L"\"" + win::WideFromUtf8(unixPath) + L"\""; }

}  // namespace

void MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  if (MakeJunction(link, target)) return;
  const std::string from = UnixPath(link), to = UnixPath(target);
  if (from.empty() || to.empty()) throw std::runtime_error("cannot make a link at " + win::Utf8FromWide(link));
  // -n keeps ln from creating the link inside `to` when `from` already names a link to a folder.
  RunOnHost(L"/bin/ln", L"-s -n " + HostQuoted(to) + L" " + HostQuoted(from), link, IsThere, link);
}

void RemoveFolderLink(const std::wstring& link) {
  // RemoveDirectoryW removes a junction without touching its target; IsGone also accepts a link
  // that was never there.
  if (RemoveDirectoryW(link.c_str()) || IsGone(link)) return;
  const std::string path = UnixPath(link);
  if (path.empty()) throw std::runtime_error("cannot remove the link " + win::Utf8FromWide(link));
  RunOnHost(L"/bin/rm", L"-f " + HostQuoted(path), link, IsGone, link);
}


// --- The registry ---

bool KeyExists(HKEY root, const std::wstring& key, REGSAM view) {
  HKEY k = nullptr;
  // `view` is added to the access mask to pick the 32-bit or 64-bit view; 0 keeps this program's
  // own.
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

bool ValueExists(HKEY root, const std::wstring& key, const wchar_t* name) {
  // With RRF_RT_ANY and no buffer, only the value's presence is checked, whatever its type.
  return RegGetValueW(root, key.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::optional<std::wstring> RegText(HKEY root, const std::wstring& key, const wchar_t* name) {
  // A 256-character buffer is tried first; ERROR_MORE_DATA leaves the needed byte count in `size`,
  // and the call is repeated with room for that many characters plus one.
  std::wstring text(256, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    const LSTATUS status = RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text.data(), &size);
    if (status == ERROR_MORE_DATA) {
      text.resize(size / sizeof(wchar_t) + 1);
      continue;
    }
    if (status != ERROR_SUCCESS) return std::nullopt;
    // For "abc" the call reports 8 bytes, terminator included, so wcsnlen looks at up to 4
    // characters and keeps 3.
    text.resize(wcsnlen(text.data(), size / sizeof(wchar_t)));  // up to the terminator the call adds
    return text;
  }
}

std::optional<DWORD> RegNumber(HKEY root, const std::wstring& key, const wchar_t* name) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

LSTATUS SetRegText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& text, DWORD type) {
  // The size includes the terminator, as registry text is stored with it.
  return RegSetKeyValueW(root, key.c_str(), name, type, text.c_str(),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

LSTATUS SetRegNumber(HKEY root, const std::wstring& key, const wchar_t* name, DWORD number) {
  return RegSetKeyValueW(root, key.c_str(), name, REG_DWORD, &number, sizeof number);
}

SavedRegValue::SavedRegValue(HKEY root, std::wstring key, const wchar_t* name)
    : root_(root), key_(std::move(key)), name_(name) {
  std::string bytes;
  for (;;) {
    DWORD size = static_cast<DWORD>(bytes.size());
    // RRF_NOEXPAND keeps a REG_EXPAND_SZ value as stored, so it is restored unexpanded. The first
    // call, with no buffer, only reports the size, which makes the loop resize and ask again.
    const LSTATUS status = RegGetValueW(root_, key_.c_str(), name_, RRF_RT_ANY | RRF_NOEXPAND, &savedType_,
                                        bytes.empty() ? nullptr : bytes.data(), &size);
    // An empty value reports size 0, fits the empty buffer and is saved as present with no bytes.
    if (status == ERROR_SUCCESS && size <= bytes.size()) {
      bytes.resize(size);
      saved_ = std::move(bytes);
      return;
    }
    // Any other failure leaves `saved_` empty, so the destructor deletes the value.
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return;
    // The two extra bytes hold the terminator RegGetValueW can append to text.
    bytes.resize(size + 2);  // room for the terminator a text is read with
  }
}

SavedRegValue::~SavedRegValue() {
  if (!saved_) {
    Remove();
    return;
  }
  HKEY key = nullptr;
  // RegCreateKeyExW opens the key or creates it again if it was removed; if that fails, nothing is
  // restored.
  if (RegCreateKeyExW(root_, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(key, name_, 0, savedType_, reinterpret_cast<const BYTE*>(saved_->data()),
                 static_cast<DWORD>(saved_->size()));
  RegCloseKey(key);
}

}  // namespace testing_support
