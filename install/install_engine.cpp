#include "install/install_engine.h"

#include <windows.h>

#include <algorithm>

#include "base/error.h"
#include "base/strings.h"
#include "package/installation.h"
#include "package/record_check.h"
#include "shell/folders_win.h"
#include "shell/path_text.h"
#include "shell/shortcuts_win.h"
#include "win/files.h"
#include "win/links.h"
#include "win/registry.h"
#include "win/sha256.h"
#include "win/system_error.h"
#include "win/text.h"

namespace setup {
namespace {

constexpr REGSAM kRegistryAccess = GENERIC_READ | KEY_SET_VALUE;

// Reports a file that was not written, with its notice; the run goes on.
void ReportFailedFile(const std::string& target, const std::wstring& reason, InstallView& view) {
  view.FileFailed(target, reason, true);
  view.ReportFileError(kFileErrorText + target);
}

// Unpacks one file into `folder`, the install folder; false when it was
// skipped without a trace (a wildcard name, or a folder chain that cannot
// be created).
bool InstallFile(const PackedFile& file, const std::string& folder, std::span<const uint8_t> payload,
                 InstallView& view) {
  const std::string& target = file.target;
  if (file.fate == FileFate::kPattern) {
    view.FileSkipped(target);
    return false;
  }
  // A path that leaves the install folder belongs to a damaged package that
  // the user chose to install anyway: reported, never written, and none of
  // its folders made.
  if (file.fate == FileFate::kOutside) {
    view.ShowFileName(ShortenPath(target, 40));
    ReportFailedFile(target, win::ErrorText(Error("outside the install folder")), view);
    return true;
  }
  // A link a user planted among the folders of an earlier installation
  // would have the file, and the folders made for it, written where the
  // link points.
  if (win::PassesThroughLink(win::WideFromGbk(folder), win::WideFromGbk(target), false)) {
    view.ShowFileName(ShortenPath(target, 40));
    ReportFailedFile(target, win::ErrorText(Error("a folder on its way is a link")), view);
    return true;
  }
  if (!CreateFolderChain(FolderOfPath(target))) {
    view.FileFailed(target, win::SystemMessage(GetLastError()), false);
    return false;
  }
  view.ShowFileName(ShortenPath(target, 40));
  try {
    // An entry reaching outside the payload belongs to a damaged package
    // that the user chose to install anyway: it is reported, never read.
    const SetupFileEntry entry{{}, 0, 0, file.offset, file.size};
    if (!FileEntryFits(entry, payload.size())) throw Error("outside the package");
    win::WriteWholeFile(win::WideFromGbk(target),
                        payload.subspan(static_cast<size_t>(file.offset), static_cast<size_t>(file.size)));
  } catch (const std::exception& e) {
    ReportFailedFile(target, win::ErrorText(e), view);
    return true;
  }
  view.FileWritten(target);
  return true;
}

HKEY Root(RegistryRoot root) { return root == RegistryRoot::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// A key as the view hears of it: "HKLM\Software\...".
std::string KeyText(const RegistryKey& key) {
  return (key.root == RegistryRoot::kCurrentUser ? "HKCU" : "HKLM") + std::string(key.path.starts_with('\\') ? "" : "\\") +
         key.path;
}

void WriteValue(win::Registry& registry, const RegistryValue& value) {
  if (value.type == ValueType::kString) {
    registry.WriteString(value.name, value.text);
  } else {
    registry.WriteInteger(value.name, value.number);
  }
}

// One of the product's own keys with its values. A key that cannot be
// opened or created ends the run with the reason of the open, before any
// of its values; so does a value that cannot be written.
void WriteProductKey(const RegistryKey& key, InstallView& view) {
  win::Registry registry(Root(key.root), kRegistryAccess);
  registry.OpenKeyOrThrow(key.path, true);
  for (const RegistryValue& value : key.values) {
    WriteValue(registry, value);
    view.ValueWritten(KeyText(key), value.name, value.DataText());
  }
}

// Each extra value is written from its own root into its own key, which is
// closed after it; a value that fails is dropped.
void WriteExtraValue(const RegistryKey& key, InstallView& view) {
  const std::string text = KeyText(key);
  const std::string name = key.values.empty() ? "" : key.values.front().name;
  try {
    win::Registry registry(Root(key.root), kRegistryAccess);
    if (const LSTATUS status = registry.OpenKey(key.path, true); status != ERROR_SUCCESS) {
      view.ValueFailed(text, name, win::SystemMessage(static_cast<DWORD>(status)));
      return;
    }
    for (const RegistryValue& value : key.values) WriteValue(registry, value);
    view.ValueWritten(text, name, key.values.empty() ? "" : key.values.front().DataText());
  } catch (const std::exception& error) {
    view.ValueFailed(text, name, win::ErrorText(error));
  }
}

void WriteRegistry(const Installation& in, InstallView& view) {
  for (const RegistryKey* key : {&in.vendorKey, &in.productKey, &in.uninstallEntry}) WriteProductKey(*key, view);
  for (const RegistryKey& key : in.extraValues) WriteExtraValue(key, view);
}

// A caption that is no plain file name ("..\..\x") would put the shortcut
// file outside its folder: none is saved (the uninstaller leaves such
// captions alone by the same rule). Nor is any in a group whose name climbs
// out of the Programs folder (".."); a group name no folder may have stays
// an error that ends the run, as before.
void CreateShortcuts(const Installation& in, InstallView& view) {
  const bool group = StaysInFolder("\\" + in.group);
  const bool anyInGroup = std::any_of(in.shortcuts.begin(), in.shortcuts.end(), [](const Shortcut& s) { return s.inGroup; });
  if (group && anyInGroup) EnterProgramsGroup(in.group);
  for (const Shortcut& s : in.shortcuts) {
    const bool plain = IsPlainName(s.caption);
    if (s.inGroup) {
      view.ShortcutWritten(plain && group ? CreateProgramsShortcut(in.group, s.target, s.caption, s.arguments) : "",
                           s.target);
    }
    if (s.onDesktop) {
      view.ShortcutWritten(plain ? CreateDesktopShortcut(s.target, s.caption, s.arguments) : "", s.target);
    }
  }
}

void WriteFiles(const Installation& in, std::span<const uint8_t> payload, InstallView& view) {
  const int count = static_cast<int>(in.files.size());
  for (int i = 0; i < count; ++i) {
    if (InstallFile(in.files[i], in.folder, payload, view)) view.SetProgress(i * 100 / count);
  }
  view.FilesDone();
}

// The text of the SHA-256 of the record file's bytes, which binds them to
// the product key.
std::string RecordDigest(std::span<const uint8_t> framedRecord) { return HexText(win::Sha256(framedRecord)); }

}  // namespace

void InstallFiles(const InstallInputs& in, InstallView& view) {
  WriteFiles(DescribeInstallation(in.config, in.config.InstallFolder()), in.payload, view);
}

void InstallProduct(const InstallInputs& in, InstallView& view) {
  const Installation installation =
      DescribeInstallation(in.config, in.config.InstallFolder(), RecordDigest(in.framedRecord));
  view.SetWorkText("正在复制文件...");
  WriteFiles(installation, in.payload, view);
  win::WriteWholeFile(win::WideFromGbk(installation.recordFile), in.framedRecord);
  view.FileWritten(installation.recordFile);

  view.SetWorkText("正在注册相关信息...");
  view.HideFileName();
  WriteRegistry(installation, view);

  view.SetWorkText("正在创建快捷方式...");
  CreateShortcuts(installation, view);
}

}  // namespace setup
