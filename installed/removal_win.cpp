#include "installed/removal_win.h"

#include <windows.h>

#include <algorithm>
#include <exception>

#include "installed/product_key_win.h"
#include "package/product_keys.h"
#include "shell/path_text.h"
#include "win/files.h"
#include "win/handles.h"
#include "win/links.h"
#include "win/registry.h"
#include "win/text.h"

namespace setup {
namespace {

using Kind = RemovalStep::Kind;

// The values every product of the vendor writes into the vendor key.
constexpr const char* kVendorValues[] = {vendor_value::kSite, vendor_value::kAuthor};

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// An error that means there is nothing (left) to remove at that path.
bool IsGone(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

// A step's item as the list shows it; a key with its root in full:
// "HKEY_LOCAL_MACHINE\Software\...".
std::string StepText(const RemovalStep& step) {
  switch (step.kind) {
    case Kind::kFile:
    case Kind::kFolderIfEmpty: return step.path;
    case Kind::kValue: return KeyText(step.root, step.path, true) + " (" + step.valueName + ")";
    default: return KeyText(step.root, step.path, true);
  }
}

class Removal {
 public:
  Removal(const std::wstring& ownFile, bool keepReadOnly, RemovalResult& result)
      : ownFile_(ownFile), keepReadOnly_(keepReadOnly), result_(result) {}

  // Whether the step removed its item (what was not there is not told).
  bool Run(const RemovalStep& step) {
    removed_ = false;
    switch (step.kind) {
      case Kind::kFile:
      case Kind::kFolderIfEmpty: RemoveOnDisk(step); break;
      case Kind::kKeyTree: RemoveKey(step); break;
      case Kind::kVendorKey: RemoveVendorKey(step); break;
      case Kind::kValue: RemoveValue(step); break;
      case Kind::kKeyIfEmpty: RemoveKeyIfEmpty(step); break;
    }
    return removed_;
  }

  // What `folder` still holds but the own file and items marked for
  // restart, appended to `out` (GBK, full paths; an empty folder with a
  // trailing backslash). False when it cannot be listed (gone).
  bool LeftOver(const std::wstring& folder, std::vector<std::string>& out) const {
    // A link in the folder's place: what it points at is not the product's.
    if (win::IsLink(folder)) {
      out.push_back(win::GbkFromWide(folder) + kNotRemovedNote);
      return true;
    }
    WIN32_FIND_DATAW data;
    const win::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find.valid()) return false;
    std::vector<std::wstring> files, folders;
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      const DWORD kind = data.dwFileAttributes;
      if ((kind & FILE_ATTRIBUTE_DIRECTORY) && !(kind & FILE_ATTRIBUTE_REPARSE_POINT)) {
        folders.push_back(path);
      } else if (!SamePath(path, ownFile_) && !Pending(path)) {
        // A file, or a link to a folder elsewhere: listed as one item, never
        // walked into (a junction to a drive's root would list the drive).
        files.push_back(path);
      }
    } while (FindNextFileW(find.get(), &data));
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const std::wstring& file : files) out.push_back(win::GbkFromWide(file));
    for (const std::wstring& sub : folders) {
      if (Pending(sub)) continue;
      const size_t before = out.size();
      if (LeftOver(sub, out) && out.size() == before && !HoldsPending(sub)) out.push_back(win::GbkFromWide(sub) + "\\");
    }
    return true;
  }

  // Whether `folder` holds nothing but the own file and items marked for restart.
  bool HoldsOnlyPending(const std::wstring& folder) const {
    std::vector<std::string> left;
    return LeftOver(folder, left) && left.empty();
  }

 private:
  bool Pending(const std::wstring& path) const {
    return std::any_of(pending_.begin(), pending_.end(), [&](const std::wstring& p) { return SamePath(p, path); });
  }
  bool HoldsPending(const std::wstring& folder) const {
    const std::wstring prefix = folder + L"\\";
    return std::any_of(pending_.begin(), pending_.end(), [&](const std::wstring& p) {
      return p.size() > prefix.size() && SamePath(p.substr(0, prefix.size()), prefix);
    });
  }

  void AtRestart(const std::wstring& path, const std::string& text) {
    if (win::MarkForRestart(path)) {
      pending_.push_back(path);
      result_.stays.push_back(text + kAtRestartNote);
    } else {
      result_.stays.push_back(text + kNotRemovedNote);
    }
  }

  // A file or folder step, never through a link: the folders from the one
  // the step is reached through down to the item are held, so that none can
  // be swapped for a link meanwhile, and the step is taken only when none
  // of them is one. The item itself may be a link: the link goes, never
  // what it points at.
  void RemoveOnDisk(const RemovalStep& step) {
    const win::HeldWay way(win::WideFromGbk(step.within), win::WideFromGbk(step.path));
    if (!way.sound()) return Failed(step);
    if (step.kind == Kind::kFile) {
      RemoveFile(step.path);
    } else {
      RemoveFolder(step.path);
    }
  }

  void RemoveFile(const std::string& gbk) {
    const std::wstring path = win::WideFromGbk(gbk);
    if (SamePath(path, ownFile_)) return;  // goes once the uninstaller has ended
    if (keepReadOnly_) {
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
          (attributes & FILE_ATTRIBUTE_READONLY)) {
        return result_.stays.push_back(gbk + kNotRemovedNote);
      }
    }
    if (DeleteFileW(path.c_str())) return Done();
    DWORD error = GetLastError();
    if (IsGone(error)) return;
    // A link that cannot go now is not marked: what the restart removes
    // might be what it points at.
    if (win::IsLink(path)) {
      if (!win::IsFolder(path)) result_.stays.push_back(gbk + kNotRemovedNote);
      return;  // a folder link of that name shows among what stays
    }
    // A read-only file of the product is the product's all the same.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_READONLY)) {
      SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
      if (DeleteFileW(path.c_str())) return Done();
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return;  // a folder of that name is not the packed file: it stays, and shows as what stays
    }
    AtRestart(path, gbk);
  }

  void RemoveFolder(const std::string& gbk) {
    const std::wstring path = win::WideFromGbk(gbk);
    // A link in the folder's place goes itself (RemoveDirectoryW removes the
    // link, never what it points at).
    if (RemoveDirectoryW(path.c_str())) return Done();
    if (IsGone(GetLastError())) return;
    if (win::IsLink(path)) return result_.stays.push_back(gbk + kNotRemovedNote);
    // What else it holds stays with it, and is listed at the end; a folder
    // that holds nothing but what waits for the restart (or nothing, but is
    // in use) goes at the restart too.
    if (HoldsOnlyPending(path)) AtRestart(path, gbk);
  }

  void Failed(const RemovalStep& step) { result_.stays.push_back(StepText(step) + kNotRemovedNote); }
  void Done() { removed_ = true; }

  void RemoveKey(const RemovalStep& step) {
    win::Registry registry(RootKey(step.root), KEY_READ);
    if (registry.OpenKey(step.path, false) == ERROR_FILE_NOT_FOUND) return;
    if (registry.DeleteTree(step.path) != ERROR_SUCCESS) return Failed(step);
    Done();
  }

  void RemoveValue(const RemovalStep& step) {
    win::Registry registry(RootKey(step.root), KEY_SET_VALUE);
    const LSTATUS status = registry.OpenKey(step.path, false);
    if (status == ERROR_FILE_NOT_FOUND) return;
    if (status != ERROR_SUCCESS || registry.DeleteValue(step.valueName) != ERROR_SUCCESS) return Failed(step);
    Done();
  }

  // A key something else still uses (a value, a subkey) stays, unlisted.
  void RemoveKeyIfEmpty(const RemovalStep& step) {
    win::Registry registry(RootKey(step.root), KEY_READ);
    const LSTATUS status = registry.OpenKey(step.path, false);
    if (status == ERROR_FILE_NOT_FOUND) return;
    if (status != ERROR_SUCCESS) return Failed(step);
    const win::Registry::Contents contents = registry.ReadContents();
    if (contents.subkeys != 0 || !contents.valueNames.empty()) return;
    if (registry.DeleteTree(step.path) != ERROR_SUCCESS) return Failed(step);
    Done();
  }

  void RemoveVendorKey(const RemovalStep& step) {
    win::Registry registry(RootKey(step.root), KEY_READ);
    const LSTATUS status = registry.OpenKey(step.path, false);
    if (status == ERROR_FILE_NOT_FOUND) return;
    if (status != ERROR_SUCCESS) return Failed(step);
    const win::Registry::Contents contents = registry.ReadContents();
    const auto ours = [](const std::string& name) {
      return std::any_of(std::begin(kVendorValues), std::end(kVendorValues), [&](const char* vendorValue) {
        return CompareStringOrdinal(win::WideFromGbk(name).c_str(), -1, win::WideFromGbk(vendorValue).c_str(), -1,
                                    TRUE) == CSTR_EQUAL;
      });
    };
    // Something else in it is another product's of the vendor: it stays.
    if (contents.subkeys != 0 || !std::all_of(contents.valueNames.begin(), contents.valueNames.end(), ours)) return;
    if (registry.DeleteTree(step.path) != ERROR_SUCCESS) return Failed(step);
    Done();
  }

  const std::wstring& ownFile_;
  const bool keepReadOnly_;
  RemovalResult& result_;
  std::vector<std::wstring> pending_;
  bool removed_ = false;
};

}  // namespace

RemovalResult CarryOut(const UninstallPlan& plan, const std::wstring& ownFile, RemovalView& view) {
  RemovalResult result;
  result.foldersAbove = plan.foldersAbove;
  for (const std::string& path : plan.outside) result.stays.push_back(path + kOutsideNote);
  Removal removal(ownFile, plan.keepReadOnlyFiles, result);
  const size_t count = plan.steps.size();
  for (size_t i = 0; i < count; ++i) {
    const RemovalStep& step = plan.steps[i];
    view.ShowItem(ShortenPath(StepText(step), 40));
    try {
      if (removal.Run(step)) view.Removed(StepText(step));
    } catch (const std::exception&) {
      result.stays.push_back(StepText(step) + kNotRemovedNote);
    }
    view.SetProgress(static_cast<int>((i + 1) * 100 / count));
  }
  view.SetProgress(100);
  if (plan.installFolder.empty()) return result;

  const std::wstring folder = win::WideFromGbk(plan.installFolder);
  try {
    removal.LeftOver(folder, result.stays);
    if (!plan.groupFolder.empty()) removal.LeftOver(win::WideFromGbk(plan.groupFolder), result.stays);
    result.folderGoesAtRestart = !win::IsLink(folder) && removal.HoldsOnlyPending(folder);
  } catch (const std::exception&) {
    // Only an allocation can fail here: what stays is then not all named.
  }
  return result;
}

}  // namespace setup
