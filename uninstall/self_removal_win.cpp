#include "uninstall/self_removal_win.h"

#include <cwchar>
#include <span>

#include "installed/removal_win.h"
#include "shell/folder_access.h"
#include "shell/folder_access_win.h"
#include "win/files.h"
#include "win/handles.h"
#include "win/links.h"
#include "win/process_start.h"
#include "win/text.h"

namespace setup {
namespace {

// The copy's name in its folder.
constexpr wchar_t kCopyName[] = L"uninstall.exe";
// How long the copy tries to delete the uninstaller's file after it has
// ended: the system may hold the program's image a moment longer.
constexpr DWORD kDeleteRetryMs = 10000;
constexpr DWORD kDeleteRetryStepMs = 100;

std::wstring FolderOf(const std::wstring& file) { return file.substr(0, file.find_last_of(L'\\')); }

std::wstring Quote(const std::wstring& path) { return L"\"" + path + L"\""; }

// A place for the copy that no program of a user can write or replace: a
// fresh folder in the Windows folder's "Temp" (the folder of the system,
// not the user's temporary folder, which the user's own programs write),
// made with an access list for SYSTEM and Administrators alone, and held
// open, shared with no one who would delete it, so that it can be neither
// renamed nor replaced by a link until the copy has started.
struct CopyPlace {
  std::wstring folder;  // empty when none could be made
  win::UniqueFile held;
};

CopyPlace MakeCopyPlace() {
  wchar_t windows[MAX_PATH + 1];
  const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return {};
  const std::wstring stem =
      std::wstring(windows, n) + L"\\Temp\\uninstall." + win::WideNumber(GetCurrentProcessId()) + L".";
  for (int i = 0; i < 1000; ++i) {
    const std::wstring folder = stem + win::WideNumber(i);
    try {
      if (!CreateFolderWithAccess(folder, setup::kAdministratorsOnlyAccess)) {
        if (GetLastError() == ERROR_ALREADY_EXISTS) continue;  // someone's, never ours
        return {};
      }
    } catch (const std::exception&) {
      return {};
    }
    CopyPlace place{folder, win::UniqueFile(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                                        nullptr))};
    if (!place.held || win::IsLink(folder)) {
      RemoveDirectoryW(folder.c_str());
      return {};
    }
    return place;
  }
  return {};
}

// Starts `exe` with `commandLine`, handing it `inherited` (and, where the
// system allows naming them, no other handle of ours).
bool StartWithHandle(const std::wstring& exe, const std::wstring& commandLine, const std::wstring& folder,
                     HANDLE inherited) {
  const win::ProcessStart start{exe, commandLine, folder, nullptr, true};
  const win::ProcessAttribute handles{PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited, sizeof(inherited)};
  return win::StartProcess(start, &handles) || win::StartProcess(start);
}

// The copy of `ownFile` in `place`, held once written: read by whoever may
// (the system, to start it), changed or deleted by no one. Invalid when it
// cannot be made.
win::UniqueFile HeldCopy(const std::wstring& ownFile, const std::wstring& copy) {
  if (!CopyFileW(ownFile.c_str(), copy.c_str(), TRUE)) return {};
  return win::UniqueFile(
      CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool StartCopy(const std::wstring& ownFile, bool folderMayGoAtRestart, const std::vector<std::string>& foldersAbove) {
  CopyPlace place = MakeCopyPlace();
  const std::wstring& folder = place.folder;
  if (folder.empty()) return false;
  const std::wstring copy = folder + L"\\" + kCopyName;
  bool started = false;
  if (win::UniqueFile held = HeldCopy(ownFile, copy)) {
    HANDLE self = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0)) {
      const win::UniqueHandle handle(self);  // ours closes; the copy keeps its own
      std::wstring commandLine = Quote(copy) + L" " + kRemoveAfterSwitch + L" " +
                                       win::WideNumber(reinterpret_cast<ULONG_PTR>(self)) + L" " + Quote(ownFile) +
                                       (folderMayGoAtRestart ? L" 1" : L" 0");
      for (const std::string& above : foldersAbove) commandLine += L" " + Quote(win::WideFromGbk(above));
      started = StartWithHandle(copy, commandLine, folder, self);
    }
  }
  if (started) return true;
  place.held.reset();
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(folder.c_str());
  return false;
}

// Deletes the file of a program that has just ended, waiting a little for
// the system to let go of it; false when it is still there.
bool DeleteEndedProgram(const std::wstring& file) {
  for (ULONGLONG deadline = GetTickCount64() + kDeleteRetryMs;;) {
    if (DeleteFileW(file.c_str())) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      SetFileAttributesW(file.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (GetTickCount64() >= deadline) return false;
    Sleep(kDeleteRetryStepMs);
  }
}

}  // namespace

bool StartSelfRemoval(const std::wstring& ownFile, bool folderMayGoAtRestart, std::vector<std::string>& stays,
                      const std::vector<std::string>& foldersAbove) {
  if (StartCopy(ownFile, folderMayGoAtRestart, foldersAbove)) return true;
  const auto mark = [&](const std::wstring& path) {
    stays.push_back(win::GbkFromWide(path) + (win::MarkForRestart(path) ? kAtRestartNote : kNotRemovedNote));
  };
  mark(ownFile);
  if (folderMayGoAtRestart) mark(FolderOf(ownFile));
  return false;
}

// Removes each of `above` that holds the install folder `folder` (gone
// now), when empty, in the order given (deepest first). Another path is
// not one of the folders the installation made on its way: left alone.
void RemoveFoldersAbove(const std::wstring& folder, std::span<const std::wstring> above) {
  for (const std::wstring& parent : above) {
    const bool holds = folder.size() > parent.size() + 1 && folder[parent.size()] == L'\\' &&
                       CompareStringOrdinal(folder.c_str(), static_cast<int>(parent.size()), parent.c_str(),
                                            static_cast<int>(parent.size()), TRUE) == CSTR_EQUAL;
    // A link in its place goes itself, never what it points at.
    if (holds) RemoveDirectoryW(parent.c_str());
  }
}

int FinishSelfRemoval(const std::vector<std::wstring>& args) {
  if (args.size() < 3) return 2;
  wchar_t* end = nullptr;
  const auto value = std::wcstoull(args[0].c_str(), &end, 10);
  if (!end || *end != L'\0') return 2;
  const win::UniqueHandle first(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value)));
  const std::wstring& original = args[1];
  const bool folderMayGoAtRestart = args[2] == L"1";

  // A handle that is no process's to wait for: the arguments are not the
  // copy's, and nothing is touched.
  if (WaitForSingleObject(first.get(), INFINITE) != WAIT_OBJECT_0) return 2;
  const std::wstring folder = FolderOf(original);
  // Never through a link: an install folder that is one (or became one)
  // keeps what lies where it points.
  if (win::IsLink(folder)) return 0;
  bool restartNeeded = false;
  {
    const win::HeldWay way(folder, original);
    if (!way.sound()) return 0;
    if (!DeleteEndedProgram(original)) restartNeeded = win::MarkForRestart(original);
  }
  if (RemoveDirectoryW(folder.c_str())) {
    RemoveFoldersAbove(folder, std::span(args).subspan(3));
  } else if (folderMayGoAtRestart || restartNeeded) {
    win::MarkForRestart(folder);
  }

  // The copy itself, and its folder after it.
  try {
    const std::wstring self = win::ModulePath();
    win::MarkForRestart(self);
    win::MarkForRestart(FolderOf(self));
  } catch (const std::exception&) {
    // The program's own file is unknown: nothing to mark.
  }
  return 0;
}

}  // namespace setup
