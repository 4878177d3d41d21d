#pragma once
// The install folder's check: one for the folder page's Next and for the
// unattended install. The typed text is trimmed and judged, the folder is
// made when missing (with the install folder's access list), then stored in
// the record. The caller gives the disk and hears of each step as it
// happens; the unattended install turns on refusals of its own
// (FolderCheckOptions). Texts are GBK bytes.
#include <optional>
#include <string>
#include <string_view>

#include "package/setup_config.h"
#include "wizard/rules/folder_rules.h"

namespace setup {

enum class FolderRefusal {
  kEmpty,        // the text rules (JudgeFolderText) ...
  kNotFullPath,
  kDriveRoot,
  kLossyText,    // FolderCheckOptions::refuseLossyText
  kTooLong,      // FolderCheckOptions::refuseTooLong
  kNotCreated,   // the folder could not be made
  kThroughLink,  // the folder, or a folder on its way, is a link: as kNotCreated to the page
  kOddPart,      // FolderCheckOptions::givenFolderRules (JudgeGivenFolder) ...
  kReserved,
};

// The folder page's notice for `why` (kFolderEmptyMessage ...
// kFolderNotCreatedMessage; a link gets the notice of a folder that cannot
// be made); empty for the refusals that only an option makes.
std::string_view FolderRefusalNotice(FolderRefusal why);

struct FolderCheckOptions {
  // Refuse a text that lost characters GBK lacks on its way in (the folder
  // would be made of question marks), before anything else.
  bool refuseLossyText = false;
  // Refuse a folder longer than the record's InstallFolder holds, instead of
  // making it in full and storing it cut short (somewhere else).
  bool refuseTooLong = false;
  // The rules of a folder given on the command line (JudgeGivenFolder),
  // after the text rules, against this machine's reserved folders.
  std::optional<ReservedFolders> givenFolderRules;
  // The folder of the earlier installation (start-up's PreviousFolder;
  // empty: none): installed over, it gets the install folder's access list.
  std::string earlierFolder;
};

// The access list an accepted folder ends up with.
enum class FolderAccess {
  kMade,            // made by the check, with the install folder's list (shell/folder_access.h)
  kGiven,           // the earlier installation's folder, given that list now
  kNotGiven,        // the same, but the list could not be set (a disk that keeps none, say)
  kKept,            // a folder the installation did not make keeps its list, which lets no user write
  kKeptWritable,    // the same, and its list lets users write
  kKeptUnreadable,  // the same, and its list cannot be read or judged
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
  // Makes every missing folder along `folder` (CreateFolderChain), each with
  // the install folder's access list; false when one cannot be made.
  virtual bool CreateChain(const std::string& folder) = 0;
  // Whether `folder`, or a folder on its way below the drive's root, is a
  // link (a reparse point: a junction, a symbolic link, a mount point).
  virtual bool PassesThroughLink(const std::string& folder) = 0;
  // Gives the existing `folder` the install folder's access list, which
  // what lies in it inherits; false when it cannot be set.
  virtual bool Protect(const std::string& folder) = 0;
  // Whether `folder`'s access list lets users write (LetsUsersWrite); empty
  // when it cannot be read or judged.
  virtual std::optional<bool> LetsUsersWrite(const std::string& folder) = 0;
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
  // The access list of the accepted folder, once it is settled.
  virtual void AccessSettled(const std::string& /*folder*/, FolderAccess /*access*/) {}
};

// The check, in this order:
//  1. with refuseLossyText, a lossy text is refused;
//  2. the text is trimmed (TrimFolderText) and reported;
//  3. the text rules (JudgeFolderText) refuse an empty text, one that is no
//     full path, a drive root;
//  4. with givenFolderRules, JudgeGivenFolder refuses (kNotFullPath,
//     kOddPart, kReserved);
//  5. with refuseTooLong, a text over InstallFolder's capacity is refused;
//  6. a folder that is a link or passes through one is refused
//     (kThroughLink), whether it exists or not;
//  7. a folder that does not exist is made: made, it is stored; not made,
//     kNotCreated is reported (the folders made before the failing one stay);
//  8. a folder that exists now is stored (again) and accepted;
//  9. its access list is settled and reported: made by step 7, it has the
//     install folder's list; the earlier installation's folder (Latin
//     letters in any case) is given it; any other keeps its own, judged.
// Stored: written into `config`'s InstallFolder, cut to its capacity (128
// bytes). Nothing is stored unless the folder exists or was made. Returns
// whether the folder was accepted.
bool CheckInstallFolder(const TypedFolder& typed, const FolderCheckOptions& options, FolderDisk& disk,
                        FolderCheckReport& report, SetupConfig& config);

}  // namespace setup
