#pragma once
// The install folder's check: one for the folder page's Next and for the
// unattended install. The typed text is trimmed and judged, the folder is
// made when missing, then stored in the record. The caller gives the disk
// and hears of each step as it happens; the unattended install turns on
// two refusals of its own (FolderCheckOptions). Texts are GBK bytes.
#include <string>
#include <string_view>

#include "package/setup_config.h"

namespace setup {

enum class FolderRefusal {
  kEmpty,        // the text rules (JudgeFolderText) ...
  kNotFullPath,
  kDriveRoot,
  kLossyText,    // FolderCheckOptions::refuseLossyText
  kTooLong,      // FolderCheckOptions::refuseTooLong
  kNotCreated,   // the folder could not be made
};

// The folder page's notice for `why` (kFolderEmptyMessage ...
// kFolderNotCreatedMessage); empty for the refusals that only an option makes.
std::string_view FolderRefusalNotice(FolderRefusal why);

struct FolderCheckOptions {
  // Refuse a text that lost characters GBK lacks on its way in (the folder
  // would be made of question marks), before anything else.
  bool refuseLossyText = false;
  // Refuse a folder longer than the record's InstallFolder holds, instead of
  // making it in full and storing it cut short (somewhere else).
  bool refuseTooLong = false;
};

struct TypedFolder {
  std::string text;      // as typed or given, not yet trimmed
  bool lossless = true;  // false: characters GBK lacks were replaced in `text`
};

// The folders on disk, as the check sees them.
class FolderDisk {
 public:
  virtual ~FolderDisk() = default;
  // Whether `folder` is an existing folder (a file does not count).
  virtual bool Exists(const std::string& folder) = 0;
  // Makes every missing folder along `folder` (CreateFolderChain); false
  // when one cannot be made.
  virtual bool CreateChain(const std::string& folder) = 0;
};

// What the check tells its caller, at the moment it happens.
class FolderCheckReport {
 public:
  virtual ~FolderCheckReport() = default;
  // The trimmed text, before it is judged (the page shows it in its edit box).
  virtual void Trimmed(const std::string& folder) = 0;
  // A refusal. Every refusal but kNotCreated ends the check; after
  // kNotCreated the final existence test still runs.
  virtual void Refused(FolderRefusal why) = 0;
};

// The check, in this order:
//  1. with refuseLossyText, a lossy text is refused;
//  2. the text is trimmed (TrimFolderText) and reported;
//  3. the text rules (JudgeFolderText) refuse an empty text, one that is no
//     full path, a drive root;
//  4. with refuseTooLong, a text over InstallFolder's capacity is refused;
//  5. a folder that does not exist is made: made, it is stored; not made,
//     kNotCreated is reported (the folders made before the failing one stay);
//  6. a folder that exists now is stored (again) and accepted.
// Stored: written into `config`'s InstallFolder, cut to its capacity (128
// bytes). Nothing is stored unless the folder exists or was made. Returns
// whether the folder was accepted.
bool CheckInstallFolder(const TypedFolder& typed, const FolderCheckOptions& options, FolderDisk& disk,
                        FolderCheckReport& report, SetupConfig& config);

}  // namespace setup
