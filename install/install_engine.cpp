#include "install/install_engine.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/strings.h"
#include "install/earlier_installation_win.h"
#include "installed/product_key_win.h"
#include "installed/uninstall_plan.h"
#include "package/installation.h"
#include "package/record_check.h"
#include "package/sha256.h"
#include "shell/folders_win.h"
#include "shell/path_text.h"
#include "shell/shortcuts_win.h"
#include "win/files.h"
#include "win/links.h"
#include "win/registry.h"
#include "win/system_error.h"
#include "win/text.h"

namespace setup {
namespace {

constexpr REGSAM kRegistryAccess = GENERIC_READ | KEY_SET_VALUE;

// Reports a file that was not written, with its notice; the run goes on.
void ReportFailedFile(const std::string& target, const std::wstring& reason, InstallView& view) {
  view.FileFailed(target, reason, true);
  view.ReportFileError(target);
}

constexpr size_t kBlock = 1024 * 1024;

// The payload as the file loop reads it: each file's bytes from the
// decoder, or from the file written earlier with the same bytes.
class PayloadReader {
 public:
  explicit PayloadReader(const Payload& payload) : stream_(payload), block_(kBlock) {}
  uint64_t size() const { return stream_.size(); }

  // Writes the `size` bytes at `offset` (inside the payload) to `target`,
  // replacing a file there. Throws setup::Error.
  void WriteFile(const std::string& target, uint64_t offset, uint64_t size) {
    const std::wstring path = win::WideFromGbk(target);
    const win::UniqueFile out = win::CreateFileHolding(path, {}, GENERIC_WRITE, 0);
    if (size == 0) return;
    const auto earlier = written_.find({offset, size});
    if (offset < stream_.position() && earlier != written_.end()) {
      CopyFrom(earlier->second, out.get(), path, size);
    } else {
      Decode(out.get(), path, offset, size);
      written_.try_emplace({offset, size}, path);
    }
  }

 private:
  void Decode(HANDLE out, const std::wstring& path, uint64_t offset, uint64_t size) {
    try {
      if (offset < stream_.position()) stream_.Rewind();
      stream_.Skip(offset - stream_.position());
      for (uint64_t left = size; left > 0;) {
        const auto piece = std::span(block_).first(static_cast<size_t>(std::min<uint64_t>(left, block_.size())));
        stream_.Read(piece);
        Write(out, path, piece);
        left -= piece.size();
      }
    } catch (...) {
      stream_.Rewind();  // a stream that failed is read again from the start
      throw;
    }
  }

  void CopyFrom(const std::wstring& from, HANDLE out, const std::wstring& path, uint64_t size) {
    const win::UniqueFile in(
        CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in) win::ThrowSystemError("Cannot read file " + Quoted(win::Utf8FromWide(from)));
    for (uint64_t left = size; left > 0;) {
      DWORD read = 0;
      const DWORD want = static_cast<DWORD>(std::min<uint64_t>(left, block_.size()));
      if (!ReadFile(in.get(), block_.data(), want, &read, nullptr)) win::ThrowSystemError("Cannot read file " + Quoted(win::Utf8FromWide(from)));
      if (read == 0) throw Error("Read error: " + Quoted(win::Utf8FromWide(from)) + " is shorter than it was written");
      Write(out, path, std::span(block_).first(read));
      left -= read;
    }
  }

  static void Write(HANDLE out, const std::wstring& path, std::span<const uint8_t> bytes) {
    DWORD written = 0;
    if (!::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written != bytes.size()) {
      win::ThrowSystemError("Cannot write file " + Quoted(win::Utf8FromWide(path)));
    }
  }

  PayloadStream stream_;
  std::vector<uint8_t> block_;
  std::map<std::pair<uint64_t, uint64_t>, std::wstring> written_;  // (offset, size): the first file written whole with them
};

// The folder the files are being written into, with the way to it from
// the install folder held (win::HeldWay): while it is held, nobody can
// rename or replace a folder on it, so no link can appear there, and the
// next files of the same folder need neither the look for links nor the
// folder chain again. Files come folder by folder, so the way is looked at
// once for each folder rather than for each file.
class HeldFolder {
 public:
  // Whether `folder` is the one held, on a sound way.
  bool Holds(const std::string& folder) const { return way_ && folder == folder_; }
  // Holds the way from `installFolder` to `folder`, which exists; false
  // when it is not sound (a folder on it is a link, or cannot be opened),
  // and then nothing is held.
  bool Hold(const std::string& installFolder, const std::string& folder) {
    way_.reset();
    auto way = std::make_unique<win::HeldWay>(win::WideFromGbk(installFolder), win::WideFromGbk(folder) + L"\\");
    if (!way->sound()) return false;
    way_ = std::move(way);
    folder_ = folder;
    return true;
  }

 private:
  std::unique_ptr<win::HeldWay> way_;
  std::string folder_;
};

// Unpacks one file into `folder`, the install folder; false when it was
// skipped without a trace (a wildcard name, or a folder chain that cannot
// be created).
bool InstallFile(const PackedFile& file, const std::string& folder, PayloadReader& payload, HeldFolder& held,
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
  // link points. Looked at before the folders are made, and again as the
  // way is held once they are (one planted meanwhile).
  const std::string targetFolder = FolderOfPath(target);
  if (!held.Holds(targetFolder)) {
    const auto linkOnTheWay = [&] {
      if (!win::PassesThroughLink(win::WideFromGbk(folder), win::WideFromGbk(target), false)) return false;
      view.ShowFileName(ShortenPath(target, 40));
      ReportFailedFile(target, win::ErrorText(Error("a folder on its way is a link")), view);
      return true;
    };
    if (linkOnTheWay()) return true;
    if (!CreateFolderChain(targetFolder)) {
      view.FileFailed(target, win::SystemMessage(GetLastError()), false);
      return false;
    }
    // A way that cannot be held is looked at again for every file.
    if (!held.Hold(folder, targetFolder) && linkOnTheWay()) return true;
  }
  view.ShowFileName(ShortenPath(target, 40));
  try {
    // An entry reaching outside the payload belongs to a damaged package
    // that the user chose to install anyway: it is reported, never read.
    if (!FileEntryFits(file.offset, file.size, payload.size())) throw Error("outside the package");
    payload.WriteFile(target, static_cast<uint64_t>(file.offset), static_cast<uint64_t>(file.size));
  } catch (const std::exception& e) {
    ReportFailedFile(target, win::ErrorText(e), view);
    return true;
  }
  view.FileWritten(target);
  return true;
}

// A key as the view hears of it: "HKLM\Software\...".
std::string KeyText(const RegistryKey& key) { return KeyText(key.root, key.path); }

// Writes `value`; false when it is no value (an empty list), and one that
// is there is deleted instead.
bool WriteValue(win::Registry& registry, const RegistryValue& value) {
  switch (value.type) {
    case ValueType::kString: registry.WriteString(value.name, value.text); break;
    case ValueType::kNumber: registry.WriteInteger(value.name, value.number); break;
    case ValueType::kTexts:
      if (value.texts.empty()) {
        (void)registry.DeleteValue(value.name);  // an earlier list that is all gone
        return false;
      }
      registry.WriteStrings(value.name, value.texts);
      break;
  }
  return true;
}

// One of the product's own keys with its values. A key that cannot be
// opened or created ends the run with the reason of the open, before any
// of its values; so does a value that cannot be written.
void WriteProductKey(const RegistryKey& key, InstallView& view) {
  win::Registry registry(RootKey(key.root), kRegistryAccess);
  registry.OpenKeyOrThrow(key.path, true);
  for (const RegistryValue& value : key.values) {
    if (WriteValue(registry, value)) view.ValueWritten(KeyText(key), value.name, value.DataText());
  }
}

// Each extra value is written from its own root into its own key, which is
// closed after it; a value that fails is dropped.
void WriteExtraValue(const RegistryKey& key, InstallView& view) {
  const std::string text = KeyText(key);
  const std::string name = key.values.empty() ? "" : key.values.front().name;
  try {
    win::Registry registry(RootKey(key.root), kRegistryAccess);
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

// The product's own keys, the extra values, then the product key's lists
// of what the installations created, those items alone that are there now.
void WriteRegistry(const Installation& in, InstallView& view) {
  for (const RegistryKey* key : {&in.vendorKey, &in.productKey, &in.uninstallEntry}) WriteProductKey(*key, view);
  for (const RegistryKey& key : in.extraValues) WriteExtraValue(key, view);
  WriteProductKey(CreatedLists(in, StillThere(in.created)), view);
}

// A caption that is no plain file name ("..\..\x") would put the shortcut
// file outside its folder, and a group that is no group name ("..", "A/B")
// outside the Programs folder or into another group: none is saved there,
// and the uninstaller looks for none, by the same rules.
void CreateShortcuts(const Installation& in, InstallView& view) {
  const bool group = IsGroupName(in.group);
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

void WriteFiles(const Installation& in, const Payload& payload, InstallView& view) {
  PayloadReader reader(payload);
  HeldFolder held;
  const size_t count = in.files.size();
  for (size_t i = 0; i < count; ++i) {
    if (InstallFile(in.files[i], in.folder, reader, held, view)) view.SetProgress(static_cast<int>(i * 100 / count));
  }
  view.FilesDone();
}

// The text of the SHA-256 of the record file's bytes, which binds them to
// the product key.
std::string RecordDigest(std::span<const uint8_t> framedRecord) { return HexText(Sha256Of(framedRecord)); }

}  // namespace

void InstallFiles(const InstallInputs& in, InstallView& view) {
  WriteFiles(DescribeInstallation(in.record, in.record.config.InstallFolder()), in.payload, view);
}

void InstallProduct(const InstallInputs& in, InstallView& view) {
  Installation installation =
      DescribeInstallation(in.record, in.record.config.InstallFolder(), RecordDigest(in.framedRecord));
  view.ShowStep(InstallStep::kCopyingFiles);
  // Read before the cleanup, which may remove the product key.
  const CreatedItems earlierCreated = ReadCreatedItems(installation.productKey.path);
  if (in.earlierRecord) {
    RemoveEarlierVersion(*in.earlierRecord, in.earlierFolder, earlierCreated, in.record, installation.folder, view);
  }
  WriteFiles(installation, in.payload, view);
  win::WriteWholeFile(win::WideFromGbk(installation.recordFile), in.framedRecord);
  view.FileWritten(installation.recordFile);

  view.ShowStep(InstallStep::kRegistering);
  view.HideFileName();
  installation.created = MergeCreated(earlierCreated, {MissingKeys(installation), in.foldersMadeAbove});
  WriteRegistry(installation, view);

  view.ShowStep(InstallStep::kCreatingShortcuts);
  CreateShortcuts(installation, view);
}

}  // namespace setup
