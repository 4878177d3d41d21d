#include "shell/process_kill_win.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "win/handles.h"
#include "win/text.h"

namespace setup {
namespace {

// Calls `visit(pid, name)` for every listed process but the calling one (an
// installer file that carries one of the product's names must not end
// itself), with the executable's file name as the system lists it.
template <typename Visit>
void ForEachOtherProcess(Visit&& visit) {
  const win::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return;
  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == self) continue;
    visit(entry.th32ProcessID, std::wstring_view(entry.szExeFile, wcsnlen(entry.szExeFile, MAX_PATH)));
  }
}

// The wide name turned into GBK bytes: the same bytes a GBK system's ANSI
// entry holds, whatever this machine's ANSI code page is.
bool NameIs(std::wstring_view name, std::string_view gbk) { return win::GbkFromWide(name) == gbk; }

// `path` made absolute and long (no 8.3 short names), so that two spellings
// of one file compare equal; as given where the system cannot say.
std::wstring CanonicalPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n);
    n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (n == 0 || n >= full.size()) return path;
  full.resize(n);
  std::wstring longPath(full.size() + MAX_PATH, L'\0');
  n = GetLongPathNameW(full.c_str(), longPath.data(), static_cast<DWORD>(longPath.size()));
  if (n == 0 || n >= longPath.size()) return full;
  longPath.resize(n);
  return longPath;
}

std::wstring ImagePath(HANDLE process) {
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process, 0, path.data(), &size)) return {};
  path.resize(size);
  return CanonicalPath(path);
}

// Whether `path` lies below `folder` (which ends without a backslash).
bool LiesIn(const std::wstring& path, const std::wstring& folder) {
  return path.size() > folder.size() + 1 && path[folder.size()] == L'\\' &&
         CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                              static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// Whether `folder` (canonical, without a trailing backslash) is a drive's
// root ("C:"), a share's (two backslashes, server, share) or nothing at all.
bool IsRoot(const std::wstring& folder) {
  if (folder.size() <= 2) return true;
  if (folder.rfind(L"\\\\", 0) == 0) return std::count(folder.begin(), folder.end(), L'\\') < 4;
  return folder.find(L'\\') == std::wstring::npos;
}

}  // namespace

void TerminateProcessesNamed(const char* exeName) noexcept {
  if (!exeName) return;
  try {
    ForEachOtherProcess([&](DWORD pid, std::wstring_view name) {
      if (!NameIs(name, exeName)) return;
      const win::UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
      if (process) TerminateProcess(process.get(), static_cast<UINT>(-1));
    });
  } catch (...) {
    // Only an allocation can fail here; the walk then ends silently.
  }
}

namespace {

// Calls `visit(process, name)` for every process EndProcessesAndWait ends:
// its program in `folder` or below, or its file name among `exeNames`.
// The handle may terminate, be waited for and be queried.
template <typename Visit>
void ForEachProductProcess(const std::wstring& folder, std::initializer_list<const char*> exeNames, Visit&& visit) {
  std::wstring root = CanonicalPath(folder);
  while (!root.empty() && root.back() == L'\\') root.pop_back();
  const bool byFolder = !IsRoot(root);
  ForEachOtherProcess([&](DWORD pid, std::wstring_view name) {
    win::UniqueHandle process(
        OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return;
    bool match = byFolder && LiesIn(ImagePath(process.get()), root);
    for (const char* exeName : exeNames) match = match || (exeName && NameIs(name, exeName));
    if (match) visit(std::move(process), name);
  });
}

}  // namespace

std::vector<std::wstring> RunningProgramsOf(const std::wstring& folder,
                                            std::initializer_list<const char*> exeNames) noexcept {
  std::vector<std::wstring> names;
  try {
    ForEachProductProcess(folder, exeNames, [&](win::UniqueHandle, std::wstring_view name) {
      if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    });
  } catch (...) {
    // Only an allocation can fail here: the list is then not whole.
  }
  return names;
}

bool EndProcessesAndWait(const std::wstring& folder, std::initializer_list<const char*> exeNames,
                         DWORD timeoutMs) noexcept {
  try {
    std::vector<win::UniqueHandle> ended;
    ForEachProductProcess(folder, exeNames, [&](win::UniqueHandle process, std::wstring_view) {
      if (TerminateProcess(process.get(), static_cast<UINT>(-1))) ended.push_back(std::move(process));
    });
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (const win::UniqueHandle& process : ended) {
      const ULONGLONG now = GetTickCount64();
      const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
      if (WaitForSingleObject(process.get(), left) != WAIT_OBJECT_0) return false;
    }
    return true;
  } catch (...) {
    return false;  // only an allocation can fail here
  }
}

}  // namespace setup
