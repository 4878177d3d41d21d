#include "install/install_engine.h"

#include <windows.h>

#include <algorithm>

#include "base/error.h"
#include "package/installed_files.h"
#include "package/product_keys.h"
#include "package/record_check.h"
#include "shell/folders_win.h"
#include "shell/path_text.h"
#include "shell/shortcuts_win.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/system_error.h"
#include "win/text.h"

namespace setup {
namespace {

constexpr REGSAM kRegistryAccess = GENERIC_READ | KEY_SET_VALUE;

// Unpacks one file entry; false when it was skipped without a trace (a
// wildcard name, or a folder chain that cannot be created).
bool InstallFile(const InstallInputs& in, const SetupFileEntry& entry, InstallView& view) {
  const std::string target = in.config.InstallFolder() + entry.relPath;
  if (IsPatternEntry(target)) {
    view.FileSkipped(target);
    return false;
  }
  if (!CreateFolderChain(FolderOfPath(target))) {
    view.FileFailed(target, win::SystemMessage(GetLastError()), false);
    return false;
  }
  view.ShowFileName(ShortenPath(target, 40));
  try {
    // An entry reaching outside the payload belongs to a damaged package
    // that the user chose to install anyway: it is reported, never read.
    if (!FileEntryFits(entry, in.payload.size())) throw Error("outside the package");
    win::WriteWholeFile(win::WideFromGbk(target),
                        in.payload.subspan(static_cast<size_t>(entry.offset), static_cast<size_t>(entry.size)));
  } catch (const std::exception& e) {
    view.FileFailed(target, win::ErrorText(e), true);
    view.ReportFileError(kFileErrorText + target);
    return true;
  }
  view.FileWritten(target);
  return true;
}

// The file whose icon the list of installed programs shows: the target of
// the first shortcut, else the uninstaller.
std::string DisplayIconPath(const SetupConfig& c) {
  if (EntriesInUse(c.ShortcutCount()) > 0) {
    const int32_t index = c.Shortcut(0).fileIndex;
    if (index >= 0 && index < EntriesInUse(c.FileCount())) return c.InstallFolder() + c.File(index).relPath;
  }
  return c.InstallFolder() + kUninstallerRelPath;
}

// The packed files' sizes in KiB, rounded up (a 32-bit number, as the list
// of installed programs reads it).
int32_t EstimatedSizeKiB(const SetupConfig& c) {
  uint64_t bytes = 0;
  const int count = EntriesInUse(c.FileCount());
  for (int i = 0; i < count; ++i) bytes += static_cast<uint64_t>(std::max<int32_t>(c.File(i).size, 0));
  return static_cast<int32_t>(std::min<uint64_t>((bytes + 1023) / 1024, INT32_MAX));
}

std::string RootName(HKEY root) { return root == HKEY_CURRENT_USER ? "HKCU" : "HKLM"; }

// The registry accessor of the product's keys, telling the view each value
// it writes.
class ReportedKeys {
 public:
  explicit ReportedKeys(InstallView& view) : view_(view), registry_(HKEY_LOCAL_MACHINE, kRegistryAccess) {}
  void Open(const std::string& path) {
    registry_.OpenKeyOrThrow(path, true);
    key_ = RootName(HKEY_LOCAL_MACHINE) + path;
  }
  void WriteString(std::string_view name, std::string_view value) {
    registry_.WriteString(name, value);
    view_.ValueWritten(key_, std::string(name), std::string(value));
  }
  void WriteInteger(std::string_view name, int32_t value) {
    registry_.WriteInteger(name, value);
    view_.ValueWritten(key_, std::string(name), std::to_string(value));
  }
  void WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }
  void CloseKey() { registry_.CloseKey(); }

 private:
  InstallView& view_;
  win::Registry registry_;
  std::string key_;
};

void WriteProductKeys(const SetupConfig& c, InstallView& view) {
  ReportedKeys registry(view);
  // A key that cannot be opened or created ends the run with the reason of
  // the open, before any of its values.
  registry.Open(VendorKeyPath(c));
  registry.WriteString("Site", c.Text(field::kWebSite));
  registry.WriteString("Author", c.Text(field::kAuthorName));
  registry.CloseKey();

  registry.Open(ProductKeyPath(c));
  registry.WriteBool(product_value::kInstalled, true);
  registry.WriteString(product_value::kVersion, c.Text(field::kVersionText));
  registry.WriteString(product_value::kFolder, c.InstallFolder());
  registry.WriteString(product_value::kDate, c.Text(field::kInstallDate));
  registry.CloseKey();

  registry.Open(UninstallKeyPath(c));
  registry.WriteString("DisplayName", c.ProductName());
  // Quoted, so that a folder with blanks ("C:\Program Files\...") cannot
  // make the system run a different program.
  const std::string uninstaller = "\"" + c.InstallFolder() + kUninstallerRelPath + "\"";
  registry.WriteString("UninstallString", uninstaller);
  // What the system's list of installed programs and deployment tools read.
  registry.WriteString("QuietUninstallString", uninstaller + " /S");
  registry.WriteString("DisplayVersion", c.Text(field::kVersionText));
  const std::string author = c.Text(field::kAuthorName);
  registry.WriteString("Publisher", author.empty() ? c.Text(field::kVendorName) : author);
  registry.WriteString("InstallLocation", c.InstallFolder());
  registry.WriteString("DisplayIcon", DisplayIconPath(c) + ",0");
  registry.WriteInteger("EstimatedSize", EstimatedSizeKiB(c));
  registry.WriteInteger("NoModify", 1);
  registry.WriteInteger("NoRepair", 1);
  if (const std::string site = c.Text(field::kWebSite); !site.empty()) registry.WriteString("URLInfoAbout", site);
  registry.CloseKey();
}

// Each extra value is written from its own root into its own key, which is
// closed after it; a value that fails is dropped.
void WriteExtraValues(const SetupConfig& c, InstallView& view) {
  const int count = EntriesInUse(c.RegValueCount());
  for (int i = 0; i < count; ++i) {
    const SetupRegValueEntry e = c.RegValue(i);
    const HKEY root = e.useCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    const std::string key = RootName(root) + (e.keyPath.starts_with('\\') ? "" : "\\") + e.keyPath;
    const bool named = e.kind <= 2;
    const std::string name = named ? e.valueName : "";
    try {
      win::Registry registry(root, kRegistryAccess);
      if (const LSTATUS status = registry.OpenKey(e.keyPath, true); status != ERROR_SUCCESS) {
        view.ValueFailed(key, name, win::SystemMessage(static_cast<DWORD>(status)));
        continue;
      }
      std::string data;
      switch (e.kind) {
        case 0:
          registry.WriteBool(e.valueName, e.boolValue != 0);
          data = e.boolValue != 0 ? "1" : "0";
          break;
        case 1:
          registry.WriteString(e.valueName, e.stringValue);
          data = e.stringValue;
          break;
        case 2:
          registry.WriteInteger(e.valueName, e.intValue);
          data = std::to_string(e.intValue);
          break;
        default: break;  // the key alone
      }
      view.ValueWritten(key, name, data);
    } catch (const std::exception& error) {
      view.ValueFailed(key, name, win::ErrorText(error));
    }
  }
}

void CreateShortcuts(const SetupConfig& c, InstallView& view) {
  const std::string folder = c.InstallFolder();
  const std::string group = c.ProductName();
  const int files = EntriesInUse(c.FileCount());
  const int count = EntriesInUse(c.ShortcutCount());
  for (int i = 0; i < count; ++i) {
    const SetupShortcutEntry s = c.Shortcut(i);
    if (s.fileIndex < 0 || s.fileIndex >= files) continue;  // only in a damaged package
    const std::string target = folder + c.File(s.fileIndex).relPath;
    if (s.place != 0) view.ShortcutWritten(CreateProgramsShortcut(group, target, s.caption, s.arguments), target);
    if (s.place != 1) view.ShortcutWritten(CreateDesktopShortcut(target, s.caption, s.arguments), target);
  }
  const std::string uninstaller = folder + kUninstallerRelPath;
  view.ShortcutWritten(CreateProgramsShortcut(group, uninstaller, UninstallShortcutCaption(group), ""), uninstaller);
}

}  // namespace

void InstallFiles(const InstallInputs& in, InstallView& view) {
  const int count = EntriesInUse(in.config.FileCount());
  for (int i = 0; i < count; ++i) {
    if (InstallFile(in, in.config.File(i), view)) view.SetProgress(i * 100 / count);
  }
  view.FilesDone();
}

void InstallProduct(const InstallInputs& in, InstallView& view) {
  view.SetWorkText("正在复制文件...");
  InstallFiles(in, view);
  const std::string record = in.config.InstallFolder() + "\\" + kInstalledRecordName;
  win::WriteWholeFile(win::WideFromGbk(record), in.framedRecord);
  view.FileWritten(record);

  view.SetWorkText("正在注册相关信息...");
  view.HideFileName();
  WriteProductKeys(in.config, view);
  WriteExtraValues(in.config, view);

  view.SetWorkText("正在创建快捷方式...");
  CreateShortcuts(in.config, view);
}

}  // namespace setup
