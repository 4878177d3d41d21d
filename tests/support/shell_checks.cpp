#include "shell_checks.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "probes.h"
#include "win/handles.h"
#include "win/text.h"

namespace testing_support {
namespace {

constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr wchar_t kUserShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingRemovals[] = L"PendingFileRenameOperations";

}  // namespace

Link ReadLink(const std::wstring& file) {
  Link link;
  win::ComPtr<IShellLinkW> shellLink;
  win::ComPtr<IPersistFile> persist;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              shellLink.put_void())) ||
      FAILED(shellLink->QueryInterface(IID_IPersistFile, persist.put_void())) ||
      FAILED(persist->Load(file.c_str(), STGM_READ))) {
    return link;
  }
  // The target through its item list: Wine's GetPath reads the target from
  // the file's ANSI copy, which the test prefix's code page cannot hold.
  wchar_t text[MAX_PATH * 2] = {};
  ITEMIDLIST* target = nullptr;
  if (SUCCEEDED(shellLink->GetIDList(&target)) && target) {
    SHGetPathFromIDListW(target, text);
    CoTaskMemFree(target);
  }
  link.target = text;
  text[0] = 0;
  shellLink->GetArguments(text, MAX_PATH * 2);
  link.arguments = text;
  text[0] = 0;
  shellLink->GetWorkingDirectory(text, MAX_PATH);
  link.workingDirectory = text;
  text[0] = 0;
  shellLink->GetIconLocation(text, MAX_PATH, &link.iconIndex);
  link.iconPath = text;
  return link;
}

void MoveShellFolders(const std::wstring& desktop, const std::wstring& programs) {
  for (const wchar_t* key : {kShellFolders, kUserShellFolders}) {
    SetRegText(HKEY_CURRENT_USER, key, L"Desktop", desktop);
    SetRegText(HKEY_CURRENT_USER, key, L"Programs", programs);
  }
}

ShellFolders MoveShellFoldersInto(const std::wstring& parent, const std::wstring& desktopName,
                                  const std::wstring& programsName) {
  const ShellFolders folders{parent + L"\\" + desktopName, parent + L"\\" + programsName};
  for (const std::wstring& folder : {parent, folders.desktop, folders.programs}) {
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      throw std::runtime_error("cannot create the shell folder " + win::Utf8FromWide(folder));
    }
  }
  MoveShellFolders(folders.desktop, folders.programs);
  return folders;
}

std::wstring PendingRemovals() {
  std::wstring text;
  LSTATUS status = ERROR_MORE_DATA;
  DWORD size = 0;
  while (status == ERROR_MORE_DATA) {  // the list may grow between two reads
    text.resize(size / sizeof(wchar_t));
    const bool sizing = size == 0;
    status = RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingRemovals, RRF_RT_REG_MULTI_SZ, nullptr,
                          sizing ? nullptr : text.data(), &size);
    if (status == ERROR_SUCCESS && sizing) status = ERROR_MORE_DATA;
  }
  if (status == ERROR_FILE_NOT_FOUND) return {};
  if (status != ERROR_SUCCESS) {
    throw std::runtime_error("cannot read the removals left for the restart: status " + std::to_string(status));
  }
  text.resize(size / sizeof(wchar_t));
  for (wchar_t& c : text) c = c ? c : L'|';
  return text;
}

void ClearPendingRemovals() { RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingRemovals); }

}  // namespace testing_support
