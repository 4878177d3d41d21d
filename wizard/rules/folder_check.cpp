#include "wizard/rules/folder_check.h"

#include "base/strings.h"
#include "wizard/rules/folder_rules.h"

namespace setup {
namespace {

// The refusal of a verdict other than kAcceptable.
FolderRefusal RefusalOf(FolderTextVerdict verdict) {
  if (verdict == FolderTextVerdict::kEmpty) return FolderRefusal::kEmpty;
  if (verdict == FolderTextVerdict::kNotFullPath) return FolderRefusal::kNotFullPath;
  return FolderRefusal::kDriveRoot;
}

// The refusal of a given folder's verdict other than kAcceptable.
FolderRefusal RefusalOf(GivenFolderVerdict verdict) {
  if (verdict == GivenFolderVerdict::kNotFullPath) return FolderRefusal::kNotFullPath;
  if (verdict == GivenFolderVerdict::kOddPart) return FolderRefusal::kOddPart;
  return FolderRefusal::kReserved;
}

// The access list of an accepted folder that the check did not make.
FolderAccess SettleAccess(const std::string& folder, const FolderCheckOptions& options, FolderDisk& disk) {
  if (!options.earlierFolder.empty() && AsciiLower(folder) == AsciiLower(options.earlierFolder)) {
    return disk.Protect(folder) ? FolderAccess::kGiven : FolderAccess::kNotGiven;
  }
  const std::optional<bool> writable = disk.LetsUsersWrite(folder);
  if (!writable) return FolderAccess::kKeptUnreadable;
  return *writable ? FolderAccess::kKeptWritable : FolderAccess::kKept;
}

}  // namespace

std::string_view FolderRefusalNotice(FolderRefusal why) {
  switch (why) {
    case FolderRefusal::kEmpty: return FolderRefusalMessage(FolderTextVerdict::kEmpty);
    case FolderRefusal::kNotFullPath: return FolderRefusalMessage(FolderTextVerdict::kNotFullPath);
    case FolderRefusal::kDriveRoot: return FolderRefusalMessage(FolderTextVerdict::kDriveRoot);
    case FolderRefusal::kNotCreated:
    case FolderRefusal::kThroughLink: return kFolderNotCreatedMessage;
    case FolderRefusal::kLossyText:
    case FolderRefusal::kTooLong:
    case FolderRefusal::kOddPart:
    case FolderRefusal::kReserved: break;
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
  if (options.givenFolderRules) {
    if (const GivenFolderVerdict verdict = JudgeGivenFolder(folder, *options.givenFolderRules);
        verdict != GivenFolderVerdict::kAcceptable) {
      report.Refused(RefusalOf(verdict));
      return false;
    }
  }
  if (options.refuseTooLong && folder.size() > field::kInstallFolder.capacity) {
    report.Refused(FolderRefusal::kTooLong);
    return false;
  }
  // A link would have the installation write where it points, and a later
  // removal delete there.
  if (disk.PassesThroughLink(folder)) {
    report.Refused(FolderRefusal::kThroughLink);
    return false;
  }
  const auto store = [&] { config.SetText(field::kInstallFolder, folder); };  // cut to the field's capacity
  bool made = false;
  if (!disk.Exists(folder)) {
    made = disk.CreateChain(folder);
    if (made) {
      store();
    } else {
      report.Refused(FolderRefusal::kNotCreated);
    }
  }
  // Asked again, also after a failure: what counts is the folder that is there.
  if (!disk.Exists(folder)) return false;
  store();
  report.AccessSettled(folder, made ? FolderAccess::kMade : SettleAccess(folder, options, disk));
  return true;
}

}  // namespace setup
