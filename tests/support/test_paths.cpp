#include "test_paths.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "win/handles.h"
#include "win/text.h"

namespace testing_support {

std::wstring WinPathFromUnix(const std::string& unixPath) {
  std::wstring out = L"Z:";
  for (const wchar_t c : win::WideFromUtf8(unixPath)) out += (c == L'/') ? L'\\' : c;
  return out;
}

std::wstring EnvVar(const wchar_t* name) {
  const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), n));
  return value;
}

std::wstring StubPath() {
  const std::wstring stub = EnvVar(L"SETUP_STUB");
  if (stub.empty()) throw std::runtime_error("SETUP_STUB is not set");
  return stub[0] == L'/' ? WinPathFromUnix(win::Utf8FromWide(stub)) : stub;
}

ScratchFolder::ScratchFolder(const std::wstring& stem) {
  for (int i = 0;; ++i) {
    path_ = L"C:\\" + stem + L"." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(i);
    if (CreateDirectoryW(path_.c_str(), nullptr)) return;
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create a scratch folder");
  }
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    RemoveFolderLink(path);
    return;
  }
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveFolderLink(child);
        continue;
      }
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(path.c_str());
}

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
  folder.reset();
  if (!made) RemoveDirectoryW(link.c_str());
  return made;
}

// The host's path of a Windows path under Wine; empty elsewhere.
std::string UnixPath(const std::wstring& path) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto unixName =
      reinterpret_cast<UnixName>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return {};
  char* name = unixName(path.c_str());
  if (!name) return {};
  std::string result = name;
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
  const std::wstring exe = L"Z:" + std::wstring(program);
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    throw std::runtime_error("cannot run the host's " + win::Utf8FromWide(program) + " for " + win::Utf8FromWide(what));
  }
  if (info.hThread) CloseHandle(info.hThread);
  if (info.hProcess) CloseHandle(info.hProcess);
  for (const DWORD deadline = GetTickCount() + 30000; GetTickCount() < deadline; Sleep(20)) {
    if (done(path)) return;
  }
  throw std::runtime_error("the host's " + win::Utf8FromWide(program) + " did nothing for " + win::Utf8FromWide(what));
}

bool IsThere(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
bool IsGone(const std::wstring& path) { return !IsThere(path); }

std::wstring Quoted(const std::string& unixPath) { return L"\"" + win::WideFromUtf8(unixPath) + L"\""; }

}  // namespace

void MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  if (MakeJunction(link, target)) return;
  const std::string from = UnixPath(link), to = UnixPath(target);
  if (from.empty() || to.empty()) throw std::runtime_error("cannot make a link at " + win::Utf8FromWide(link));
  RunOnHost(L"/bin/ln", L"-s -n " + Quoted(to) + L" " + Quoted(from), link, IsThere, link);
}

void RemoveFolderLink(const std::wstring& link) {
  if (RemoveDirectoryW(link.c_str()) || IsGone(link)) return;
  const std::string path = UnixPath(link);
  if (path.empty()) throw std::runtime_error("cannot remove the link " + win::Utf8FromWide(link));
  RunOnHost(L"/bin/rm", L"-f " + Quoted(path), link, IsGone, link);
}

std::string ReadFileBytes(const std::wstring& path) {
  win::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) throw std::runtime_error("cannot open " + win::Utf8FromWide(path));
  std::string bytes;
  char buffer[65536];
  DWORD n = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  win::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) throw std::runtime_error("cannot create " + win::Utf8FromWide(path));
  DWORD n = 0;
  if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n != bytes.size()) {
    throw std::runtime_error("cannot write " + win::Utf8FromWide(path));
  }
}

}  // namespace testing_support
