#include "wizard/rules/folder_check.h"

#include "wizard/rules/folder_rules.h"

namespace setup {
namespace {

// The refusal of a verdict other than kAcceptable.
FolderRefusal RefusalOf(FolderTextVerdict verdict) {
  if (verdict == FolderTextVerdict::kEmpty) return FolderRefusal::kEmpty;
  if (verdict == FolderTextVerdict::kNotFullPath) return FolderRefusal::kNotFullPath;
  return FolderRefusal::kDriveRoot;
}

}  // namespace

std::string_view FolderRefusalNotice(FolderRefusal why) {
  switch (why) {
    case FolderRefusal::kEmpty: return FolderRefusalMessage(FolderTextVerdict::kEmpty);
    case FolderRefusal::kNotFullPath: return FolderRefusalMessage(FolderTextVerdict::kNotFullPath);
    case FolderRefusal::kDriveRoot: return FolderRefusalMessage(FolderTextVerdict::kDriveRoot);
    case FolderRefusal::kNotCreated: return kFolderNotCreatedMessage;
    case FolderRefusal::kLossyText:
    case FolderRefusal::kTooLong: break;
  }
  return {};
}

bool CheckInstallFolder(const TypedFolder& typed, const FolderCheckOptions& options, FolderDisk& disk,
                        FolderCheckReport& report, SetupConfig& config) {
  if (options.refuseLossyText && !typed.lossless) {
    report.Refused(FolderRefusal::kLossyText);
    return false;
  }
  const std::string folder = TrimFolderText(typed.text);
  report.Trimmed(folder);
  if (const FolderTextVerdict verdict = JudgeFolderText(folder); verdict != FolderTextVerdict::kAcceptable) {
    report.Refused(RefusalOf(verdict));
    return false;
  }
  if (options.refuseTooLong && folder.size() > field::kInstallFolder.capacity) {
    report.Refused(FolderRefusal::kTooLong);
    return false;
  }
  const auto store = [&] { config.SetText(field::kInstallFolder, folder); };  // cut to the field's capacity
  if (!disk.Exists(folder)) {
    if (disk.CreateChain(folder)) {
      store();
    } else {
      report.Refused(FolderRefusal::kNotCreated);
    }
  }
  // Asked again, also after a failure: what counts is the folder that is there.
  if (!disk.Exists(folder)) return false;
  store();
  return true;
}

}  // namespace setup
