#pragma once
// The text rules of the folder page: how the typed folder is trimmed and
// judged before anything touches the disk, which message refuses it, and
// the folder that the browse button proposes. Texts are GBK bytes.
#include <string>
#include <string_view>
#include <vector>

#include "wizard/texts.h"

namespace setup {

// The refusals' messages and the folder browser's title are the wizard's
// texts (wizard/texts.h).

enum class FolderTextVerdict {
  kAcceptable,   // goes on to the existence test and folder creation
  kEmpty,        // kFolderEmptyMessage
  kNotFullPath,  // kFolderNotFullPathMessage: under 2 bytes, or no ':' second
  kDriveRoot,    // kFolderIsDriveRootMessage: ':' last or next-to-last
};

// `text` without its leading and trailing bytes up to 0x20 (blanks and
// control characters). Bytes of 0x80 and above are text and stay.
std::string TrimFolderText(std::string_view text);

// The verdict on an already trimmed folder text.
FolderTextVerdict JudgeFolderText(std::string_view trimmed);

// The message that refuses `verdict`; empty for kAcceptable.
std::string_view FolderRefusalMessage(FolderTextVerdict verdict);

// The folders of this machine that a folder given on the command line may
// not be (GBK, without a trailing backslash), each in every form the system
// knows it by (its long name and its short "PROGRA~1" one).
struct ReservedFolders {
  std::vector<std::string> windows;   // the Windows folder: refused, and every folder in it
  std::vector<std::string> shared;    // Program Files (each), ProgramData: refused themselves
  std::vector<std::string> profiles;  // the users' profiles folder: refused itself, and each user's profile in it
};

enum class GivenFolderVerdict {
  kAcceptable,
  kNotFullPath,  // not "X:\..." (say "C:a\b", which the system takes from drive C:'s current folder)
  kOddPart,      // a part "." or "..", of dots and blanks alone, or no plain name (a colon, a wildcard)
  kReserved,     // one of the reserved folders, or in the Windows folder
};

// The rules for a folder given on the command line, for a trimmed text that
// passed the text rules (JudgeFolderText): a Latin drive letter, ":\",
// then parts between separators ("\" or "/", as the system takes both),
// each a plain name (IsPlainName, package/name_rules.h) and not made of
// dots and blanks alone; empty parts ("C:\a\\b", a trailing backslash) are
// passed over, as the system passes them over. Then not a reserved folder:
// parts compare with Latin letters in any case and without their trailing
// dots and blanks, which the system drops.
GivenFolderVerdict JudgeGivenFolder(std::string_view trimmed, const ReservedFolders& reserved);

// The folder text the browse button proposes for a chosen folder: a drive
// root (under 4 bytes, already ending in a backslash) gets `folderName`
// appended directly, any deeper folder a backslash and then `folderName`.
std::string ProposedFolder(std::string_view chosen, std::string_view folderName);

}  // namespace setup
