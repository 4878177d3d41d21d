#include "shell/folders_win.h"

#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "shell/folder_access.h"
#include "shell/folder_access_win.h"
#include "win/files.h"
#include "win/text.h"

namespace setup {
namespace {

struct IdListFree {
  void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};
using UniqueIdList = std::unique_ptr<ITEMIDLIST, IdListFree>;

// Makes every missing folder along `path`; `access`: the SDDL list each
// gets, null for the one inherited from the folder above.
bool MakeChain(std::string_view path, const char* access, std::vector<std::string>* made) {
  // The installation asks once per file, mostly for a folder made for the
  // file before: when the whole path is a folder, so is every folder on the
  // way, and one check does for all.
  if (path.empty() || win::IsFolder(win::WideFromGbk(path))) return true;
  bool result = true;
  std::string built;
  while (!path.empty()) {
    // Byte search: the second byte of a double-byte character can be 0x5C.
    const size_t slash = path.find('\\');
    const size_t take = slash == std::string_view::npos ? path.size() : slash + 1;
    built += path.substr(0, take);
    path.remove_prefix(take);

    const std::wstring folder = win::WideFromGbk(built);
    if (win::IsFolder(folder)) continue;
    result = access ? CreateFolderWithAccess(folder, access) : CreateDirectoryW(folder.c_str(), nullptr) != FALSE;
    if (!result) break;
    if (made) made->push_back(built.ends_with('\\') ? built.substr(0, built.size() - 1) : built);
  }
  return result;
}

}  // namespace

bool FolderExists(std::string_view path) { return win::IsFolder(win::WideFromGbk(path)); }

bool CreateFolderChain(std::string_view path) { return MakeChain(path, nullptr, nullptr); }

bool CreateProtectedFolderChain(std::string_view path, std::vector<std::string>* made) {
  try {
    return MakeChain(path, kInstallFolderAccess, made);
  } catch (const std::exception&) {
    return false;  // the access list cannot be made: no folder is made without it
  }
}

std::string BrowseForFolder(int rootFolder, std::string_view title) {
  const HWND owner = GetActiveWindow();
  ITEMIDLIST* rootList = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(owner, rootFolder, &rootList))) return {};
  const UniqueIdList root(rootList);

  wchar_t buffer[MAX_PATH] = {};
  const std::wstring wideTitle = win::WideFromGbk(title);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pidlRoot = root.get();
  info.pszDisplayName = buffer;
  info.lpszTitle = wideTitle.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  const UniqueIdList chosen(SHBrowseForFolderW(&info));
  if (!chosen || !SHGetPathFromIDListW(chosen.get(), buffer)) return {};

  bool lossless = true;
  std::string path = win::GbkFromWide(buffer, &lossless);
  // A folder GBK cannot name could not be created or entered by the GBK
  // path functions either: it counts as a folder without a file-system path.
  return lossless ? path : std::string();
}

}  // namespace setup
