#include "wizard/silent_install.h"

#include <memory>
#include <optional>
#include <string>

#include "install/earlier_installation_win.h"
#include "install/install_engine.h"
#include "installed/product_programs_win.h"
#include "package/package_source_win.h"
#include "package/setup_config.h"
#include "shell/process_kill_win.h"
#include "win/handles.h"
#include "win/links.h"
#include "win/system_error.h"
#include "win/text.h"
#include "wizard/rules/folder_check.h"
#include "wizard/rules/folder_rules.h"
#include "wizard/startup.h"

namespace setup {
namespace {

// The log of a run: UTF-8 lines, each written through at once, so that a
// run that ends early leaves what it did. Without a file it keeps nothing.
class SilentLog {
 public:
  // False when the file cannot be created, or is not one regular file of
  // its own: the installer runs elevated, and a link a user put at the
  // log's path (or on its way) would have it write, or cut short, a file
  // the user cannot. Opened without following a link at the path itself;
  // a file that is there is cut to nothing, as a new log starts.
  bool Open(const std::wstring& path) {
    if (win::PathPassesThroughLink(path)) return false;
    win::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) return false;
    // A link, or a name that shares its file with another name (a hard link).
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || info.nNumberOfLinks != 1) return false;
    if (!SetEndOfFile(file.get())) return false;
    file_ = std::move(file);
    return true;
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

  void ShowStep(InstallStep) override {}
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
  void EarlierRemoved(const std::string& item) override { log_.Line("removed (earlier version): " + Utf8(item)); }
  void EarlierStays(const std::string& item) override { log_.Line("kept (earlier version): " + Utf8(item)); }

 private:
  SilentLog& log_;
  int failed_ = 0;
};

// Start-up without a window: each step logged, the questions answered
// without asking. An earlier installation is installed over; a damaged
// package is not installed.
class SilentStartUp final : public StartUpView {
 public:
  explicit SilentStartUp(SilentLog& log) : log_(log) {}
  void DriveRootChosen(const std::string&) override {}
  void RecordUnpacked(const ProductRecord& record) override {
    const SetupConfig& c = record.config;
    log_.Line("record: " + Utf8(c.ProductName()) + ", version \"" + Utf8(c.Text(field::kVersionText)) +
              "\", vendor \"" + Utf8(c.Text(field::kVendorName)) + "\", " + std::to_string(record.FileCount()) +
              " files");
  }
  bool ConfirmReinstall(const std::string& previousFolder) override {
    log_.Line("earlier installation: " + Utf8(previousFolder) + " (installed over)");
    return true;
  }
  bool ConfirmDamagedPackage() override {
    log_.Line("the package failed its check (damaged): nothing installed");
    return false;
  }

 private:
  SilentLog& log_;
};

// Start-up from the installer's package (`package`, else the module's,
// made again to say why it could not be) into `state`. False (logged) when
// the run must end with kSilentStartUpFailed.
bool StartUp(HMODULE module, const std::optional<PackageSource>& package, SilentLog& log, StartUpState& state) {
  SilentStartUp view(log);
  try {
    return RunStartUp(package ? *package : PackageOfModule(module), view, state);
  } catch (const std::exception& e) {
    log.Line("start-up failed: " + Utf8(win::ErrorText(e)));
    return false;
  }
}

// The access list of the folder the installation goes into, as settled.
std::string AccessText(FolderAccess access) {
  switch (access) {
    case FolderAccess::kMade:
      return "made with its access list: SYSTEM and Administrators full control, Users read and execute";
    case FolderAccess::kGiven:
      return "the earlier installation's folder, given its access list: SYSTEM and Administrators full control, "
             "Users read and execute";
    case FolderAccess::kNotGiven: return "the earlier installation's folder; its access list could not be set";
    case FolderAccess::kKept: return "not made by this installation: its access list is kept, and lets no user write";
    case FolderAccess::kKeptWritable:
      return "not made by this installation: its access list is kept, and LETS USERS WRITE in it or in the files "
             "written into it";
    case FolderAccess::kKeptUnreadable:
      return "not made by this installation: its access list is kept, and cannot be read";
  }
  return {};
}

// The folder check without a window: the trimmed folder logged, the
// refusal that ends it logged once the check is over (a folder that is
// there in the end is taken even after its chain failed, as the page takes
// it).
class SilentFolderReport final : public FolderCheckReport {
 public:
  SilentFolderReport(SilentLog& log, const std::optional<std::string>& given) : log_(log), given_(given) {}
  void Trimmed(const std::string& folder) override { log_.Line("folder: " + Utf8(folder)); }
  void Refused(FolderRefusal why) override { refusal_ = why; }
  void AccessSettled(const std::string&, FolderAccess access) override {
    log_.Line("folder access: " + AccessText(access));
  }

  void LogRefusal() const {
    switch (refusal_) {
      case FolderRefusal::kLossyText:
        log_.Line("folder refused: \"" + given_.value_or("") + "\" holds characters the installation cannot store");
        return;
      case FolderRefusal::kTooLong:
        log_.Line("folder refused: longer than " + std::to_string(field::kInstallFolder.capacity) + " bytes");
        return;
      case FolderRefusal::kThroughLink:
        log_.Line("folder refused: " + Utf8(OneLine(FolderRefusalNotice(refusal_))) +
                  " (the folder, or a folder on its way, is a link)");
        return;
      case FolderRefusal::kOddPart:
        log_.Line("folder refused: a part of it is \".\" or \"..\", made of dots and blanks, or no plain folder "
                  "name (a colon, a wildcard)");
        return;
      case FolderRefusal::kReserved:
        log_.Line("folder refused: the Windows folder or a folder in it, or a Program Files, ProgramData, "
                  "users' profiles or user-profile folder itself");
        return;
      default: log_.Line("folder refused: " + Utf8(OneLine(FolderRefusalNotice(refusal_))));
    }
  }

 private:
  SilentLog& log_;
  const std::optional<std::string>& given_;
  // A folder made and then gone by the final test counts as not made.
  FolderRefusal refusal_ = FolderRefusal::kNotCreated;
};

// The folder: `given` (UTF-8), else the one start-up chose, through the
// folder check with the refusals of an unattended install: characters the
// record cannot hold, and more than its 128 bytes (the folder would be
// made in full and installed into cut short, somewhere the caller did not
// name); a given folder also by the rules of a folder given on the command
// line (a full path, no "." or "..", none of the system's folders). The
// earlier installation's folder, installed over, gets the install folder's
// access list. False (logged) when it is refused.
bool PrepareFolder(StartUpState& state, const std::optional<std::string>& given, SilentLog& log) {
  SetupConfig& c = state.SetupConfig;
  TypedFolder typed{c.InstallFolder()};
  if (given) typed.text = win::GbkFromWide(win::WideFromUtf8(*given), &typed.lossless);
  SilentFolderReport report(log, given);
  FolderCheckOptions options{.refuseLossyText = true, .refuseTooLong = true};
  if (given) options.givenFolderRules = ThisMachinesReservedFolders();
  if (state.PreviousInstall) options.earlierFolder = state.PreviousFolder;
  if (CheckInstallFolder(typed, options, SystemFolders(), report, c)) return true;
  report.LogRefusal();
  return false;
}

// The earlier installation installed over, when its record is bound; the
// reason logged when one is there but nothing of it will be removed.
EarlierInstallation FindEarlier(const StartUpState& state, SilentLog& log) {
  if (!state.PreviousInstall) return {};
  EarlierInstallation earlier = FindEarlierInstallation(state.PreviousFolder, state.ProductKeyPath);
  if (const std::string problem = EarlierRecordProblem(earlier.state); !problem.empty()) {
    log.Line("earlier installation: " + problem + ": nothing of it is removed");
  }
  return earlier;
}

int Run(HMODULE module, const std::optional<PackageSource>& package, const InstallSwitches& switches, SilentLog& log,
        StartUpState& state) {
  if (!StartUp(module, package, log, state)) return kSilentStartUpFailed;
  // As every Next of the wizard does, before the folder is judged.
  TerminateProcessesNamed(kProductProcessName);
  TerminateProcessesNamed(kUpdaterProcessName);
  if (!PrepareFolder(state, switches.folder, log)) return kSilentFolderRefused;

  const EarlierInstallation earlier = FindEarlier(state, log);
  SilentView view(log);
  try {
    InstallProduct({state.Product, *state.SetupPayload, state.SetupRecord, earlier.record.get(), earlier.folder,
                    FoldersMadeAbove(state.SetupConfig.InstallFolder())},
                   view);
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
  auto state = std::make_unique<StartUpState>();
  std::optional<PackageSource> package;
  // Before anything else, the log among it: a run that finds another one
  // running must not cut that run's log short.
  try {
    package = PackageOfModule(module);
    if (TakeInstanceGuard(*package, *state) == InstanceLockState::kBusy) return kSilentInstanceBusy;
  } catch (const std::exception&) {
    // Nothing to name the guard with: start-up fails on it, and says so in the log.
  }
  SilentLog log;
  // A log that was asked for and cannot be kept stops the run before it
  // changes anything: the caller would otherwise learn nothing of it.
  if (switches.logFile && !log.Open(win::WideFromUtf8(*switches.logFile))) return kSilentStartUpFailed;
  if (state->InstanceGuard && state->InstanceGuard->state() == InstanceLockState::kUnguarded) {
    log.Line("one at a time: the guard's name is taken by an object that is not an administrator's; going on "
             "without it");
  }
  int status = kSilentEngineFailed;
  try {
    status = Run(module, package, switches, log, *state);
  } catch (const std::exception& e) {
    log.Line("error: " + Utf8(win::ErrorText(e)));
  }
  log.Line("exit status: " + std::to_string(status) + " (" + StatusMeaning(status) + ")");
  return status;
}

}  // namespace setup
