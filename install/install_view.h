#pragma once
// What the installation shows and tells as it runs: the engine
// (install_engine.h) and the cleanup before an upgrade
// (earlier_installation_win.h) report through it.
#include <string>

namespace setup {

// The steps of an installation, in order; the view names them (the
// wizard's texts, wizard/texts.h).
enum class InstallStep {
  kCopyingFiles,       // the files and "G_ls.cx"
  kRegistering,        // the registry entries
  kCreatingShortcuts,  // the shortcuts
};

// The copying page, as the engine sees it. The engine processes no window
// messages, so a view paints what it shows itself, before a call returns.
// It may show the file name and the progress at its own pace (the latest
// of them, not every one), as long as it shows them before a file-error
// notice and when the file loop ends.
class InstallView {
 public:
  virtual ~InstallView() = default;
  virtual void ShowStep(InstallStep step) = 0;            // the step, 300 pixels wide
  virtual void ShowFileName(const std::string& text) = 0;  // the file, 300 pixels wide
  virtual void HideFileName() = 0;
  virtual void SetProgress(int position) = 0;  // 0 to 100
  // A modal notice (OK button, information icon) about the file `target`
  // (GBK, its full path) that could not be written; the run goes on once
  // it is dismissed.
  virtual void ReportFileError(const std::string& target) = 0;
  // The file loop is over: whatever the view has not shown yet goes on the
  // screen now.
  virtual void FilesDone() {}

  // What the run did, item by item, for a view that keeps a record of it
  // (the window keeps none). Paths and texts are GBK; a reason is the
  // error's text as the user would read it.
  virtual void FileWritten(const std::string& /*path*/) {}
  // A file entry whose name holds a wildcard: skipped by design.
  virtual void FileSkipped(const std::string& /*path*/) {}
  // A file not written: its notice follows when `noticed` (the folder chain
  // that cannot be made has none).
  virtual void FileFailed(const std::string& /*path*/, const std::wstring& /*reason*/, bool /*noticed*/) {}
  // A registry value written (`name` empty: a key made without a value),
  // or an extra value dropped with its reason. `key` starts with its root.
  virtual void ValueWritten(const std::string& /*key*/, const std::string& /*name*/, const std::string& /*data*/) {}
  virtual void ValueFailed(const std::string& /*key*/, const std::string& /*name*/, const std::wstring& /*reason*/) {}
  // A shortcut file saved (`path` empty: the system did not save it).
  virtual void ShortcutWritten(const std::string& /*path*/, const std::string& /*target*/) {}
  // The cleanup before an upgrade (earlier_installation_win.h): an item of
  // the earlier version removed, or one that stays (with the note the
  // uninstaller's list gives it). GBK.
  virtual void EarlierRemoved(const std::string& /*item*/) {}
  virtual void EarlierStays(const std::string& /*item*/) {}
};

}  // namespace setup
