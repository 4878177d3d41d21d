#include "wizard/silent_install.h"

#include <memory>
#include <optional>
#include <string>

#include "install/install_engine.h"
#include "install/process_kill.h"
#include "package/framing.h"
#include "package/package_source_win.h"
#include "package/product_keys.h"
#include "package/setup_config.h"
#include "shell/folders_win.h"
#include "win/handles.h"
#include "win/system_error.h"
#include "win/text.h"
#include "wizard/rules/folder_rules.h"
#include "wizard/startup.h"

namespace setup {
namespace {

// The log of a run: UTF-8 lines, each written through at once, so that a
// run that ends early leaves what it did. Without a file it keeps nothing.
class SilentLog {
 public:
  // False when the file cannot be created.
  bool Open(const std::wstring& path) {
    file_.reset(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    return file_.valid();
  }
  void Line(const std::string& utf8) {
    if (!file_.valid()) return;
    const std::string line = utf8 + "\r\n";
    DWORD written = 0;
    WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }

 private:
  win::UniqueFile file_;
};

std::string Utf8(const std::string& gbk) { return win::Utf8FromGbk(gbk); }
std::string Utf8(const std::wstring& wide) { return win::Utf8FromWide(wide); }

// A notice's text on one line of the log.
std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : TrimFolderText(text)) {
    if (c == '\n') continue;
    line += c == '\r' ? ' ' : c;
  }
  return line;
}

// The engine's view without a window: the notices are not shown, every item
// goes into the log, and the files not written are counted.
class SilentView : public InstallView {
 public:
  explicit SilentView(SilentLog& log) : log_(log) {}
  int FilesFailed() const { return failed_; }

  void SetWorkText(const std::string&) override {}
  void ShowFileName(const std::string&) override {}
  void HideFileName() override {}
  void SetProgress(int) override {}
  void ReportFileError(const std::string&) override {}

  void FileWritten(const std::string& path) override { log_.Line("file written: " + Utf8(path)); }
  void FileSkipped(const std::string& path) override { log_.Line("file skipped (a wildcard name): " + Utf8(path)); }
  void FileFailed(const std::string& path, const std::wstring& reason, bool) override {
    ++failed_;
    log_.Line("file failed: " + Utf8(path) + ": " + Utf8(reason));
  }
  void ValueWritten(const std::string& key, const std::string& name, const std::string& data) override {
    if (name.empty() && data.empty()) {
      log_.Line("registry key: " + Utf8(key));
    } else {
      log_.Line("registry value: " + Utf8(key) + " \"" + Utf8(name) + "\" = " + Utf8(data));
    }
  }
  void ValueFailed(const std::string& key, const std::string& name, const std::wstring& reason) override {
    log_.Line("registry value failed: " + Utf8(key) + " \"" + Utf8(name) + "\": " + Utf8(reason));
  }
  void ShortcutWritten(const std::string& path, const std::string& target) override {
    if (path.empty()) {
      log_.Line("shortcut not saved, to: " + Utf8(target));
    } else {
      log_.Line("shortcut: " + Utf8(path) + " -> " + Utf8(target));
    }
  }

 private:
  SilentLog& log_;
  int failed_ = 0;
};

// What start-up gives the installation.
struct Loaded {
  SetupConfig config;  // large: held on the heap
  std::span<const uint8_t> record;
  ByteBuffer payload;
};

// The steps of start-up, in the wizard's order, without its questions: an
// earlier installation is installed over, a damaged package is not
// installed. Null (logged) when the run must end with kSilentStartUpFailed.
std::unique_ptr<Loaded> StartUp(HMODULE module, SilentLog& log) {
  auto loaded = std::make_unique<Loaded>();
  SetupConfig& c = loaded->config;
  try {
    const std::string driveRoot = DefaultDriveRoot();
    const PackageSource package = PackageOfModule(module);
    UnpackConfigThroughTempFile(package, c);
    loaded->record = FramedRecord(package);
    log.Line("record: " + Utf8(c.ProductName()) + ", version \"" + Utf8(c.Text(field::kVersionText)) +
             "\", vendor \"" + Utf8(c.Text(field::kVendorName)) + "\", " +
             std::to_string(EntriesInUse(c.FileCount())) + " files");
    const PreviousInstallation previous = ReadPreviousInstallation(ProductKeyPath(c));
    if (previous.installed) log.Line("earlier installation: " + Utf8(previous.folder) + " (installed over)");
    c.SetText(field::kInstallFolder, InitialInstallFolder(previous.folder, driveRoot, c.FolderName()));
    loaded->payload = LoadPayload(package);
  } catch (const std::exception& e) {
    log.Line("start-up failed: " + Utf8(win::ErrorText(e)));
    return nullptr;
  }
  if (!PackageIntact(c, loaded->payload.span())) {
    log.Line("the package failed its check (damaged): nothing installed");
    return nullptr;
  }
  return loaded;
}

// The folder as the folder page takes it: trimmed, judged, created when
// missing; then stored. False (logged) when it is refused.
bool PrepareFolder(SetupConfig& c, const std::optional<std::string>& given, SilentLog& log) {
  std::string folder = c.InstallFolder();
  if (given) {
    bool lossless = true;
    folder = win::GbkFromWide(win::WideFromUtf8(*given), &lossless);
    if (!lossless) {
      log.Line("folder refused: \"" + *given + "\" holds characters the installation cannot store");
      return false;
    }
  }
  folder = TrimFolderText(folder);
  log.Line("folder: " + Utf8(folder));
  if (const FolderTextVerdict verdict = JudgeFolderText(folder); verdict != FolderTextVerdict::kAcceptable) {
    log.Line("folder refused: " + Utf8(OneLine(FolderRefusalMessage(verdict))));
    return false;
  }
  // The record keeps 128 bytes of it; a longer folder would be created in
  // full and installed into cut short, somewhere the caller did not name.
  if (folder.size() > field::kInstallFolder.capacity) {
    log.Line("folder refused: longer than " + std::to_string(field::kInstallFolder.capacity) + " bytes");
    return false;
  }
  if (!FolderExists(folder) && !CreateFolderChain(folder)) {
    log.Line("folder refused: " + Utf8(OneLine(kFolderNotCreatedMessage)));
    return false;
  }
  c.SetText(field::kInstallFolder, folder);
  return true;
}

int Run(HMODULE module, const InstallSwitches& switches, SilentLog& log) {
  const std::unique_ptr<Loaded> loaded = StartUp(module, log);
  if (!loaded) return kSilentStartUpFailed;
  // As every Next of the wizard does, before the folder is judged.
  TerminateProcessesNamed(kProductProcessName);
  TerminateProcessesNamed(kUpdaterProcessName);
  if (!PrepareFolder(loaded->config, switches.folder, log)) return kSilentFolderRefused;

  SilentView view(log);
  try {
    InstallProduct({loaded->config, loaded->payload.span(), loaded->record}, view);
  } catch (const std::exception& e) {
    log.Line("the installation stopped: " + Utf8(win::ErrorText(e)));
    return kSilentEngineFailed;
  }
  if (view.FilesFailed() > 0) {
    log.Line(std::to_string(view.FilesFailed()) + " files not written");
    return kSilentFilesFailed;
  }
  return kSilentInstalled;
}

const char* StatusMeaning(int status) {
  switch (status) {
    case kSilentInstalled: return "installed";
    case kSilentFolderRefused: return "folder refused";
    case kSilentFilesFailed: return "installed, but files failed";
    case kSilentStartUpFailed: return "damaged package or start-up error";
    default: return "the installation stopped";
  }
}

}  // namespace

int SilentInstallMain(HMODULE module, const InstallSwitches& switches) {
  SilentLog log;
  // A log that was asked for and cannot be kept stops the run before it
  // changes anything: the caller would otherwise learn nothing of it.
  if (switches.logFile && !log.Open(win::WideFromUtf8(*switches.logFile))) return kSilentStartUpFailed;
  int status = kSilentEngineFailed;
  try {
    status = Run(module, switches, log);
  } catch (const std::exception& e) {
    log.Line("error: " + Utf8(win::ErrorText(e)));
  }
  log.Line("exit status: " + std::to_string(status) + " (" + StatusMeaning(status) + ")");
  return status;
}

}  // namespace setup
