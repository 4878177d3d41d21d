#pragma once
// Who may change what lies in a folder: the access lists (DACLs, in the
// system's SDDL text) that the installer and the uninstaller give the
// folders they make, and the judgement of a list read back from the disk:
// whether someone who is no administrator may write in the folder or in
// what is written into it. Portable: the Windows side (folder_access_win.h)
// applies the lists and reads them back as SDDL text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

// The install folder's list: protected (nothing is inherited from the
// folder above it, so a drive's root that lets every user modify what is
// made in it gives nothing), inherited by every file and folder below:
// SYSTEM and Administrators full control, Users read and execute.
inline constexpr char kInstallFolderAccess[] = "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// A folder only SYSTEM and Administrators may open at all: where the
// uninstaller's copy of itself runs from.
inline constexpr char kAdministratorsOnlyAccess[] = "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// One entry of a list, as far as the judgement needs it.
struct AccessEntry {
  bool allow = true;         // false: a deny entry
  bool forObjects = false;   // OI: files made in the folder inherit it
  bool inheritOnly = false;  // IO: not for the folder itself, only for what is made in it
  uint32_t rights = 0;       // as stored, generic rights included
  std::string trustee;       // the SID as text: "S-1-5-32-545"
  bool operator==(const AccessEntry&) const = default;
};

struct AccessList {
  bool everyone = false;        // no list at all ("NO_ACCESS_CONTROL"): everyone may do everything
  bool isProtected = false;     // P: nothing inherited from above
  std::vector<AccessEntry> entries;
  bool operator==(const AccessList&) const = default;
};

// The list of an SDDL text: its "D:" part (an owner "O:" and a group "G:"
// before it are passed over, a "S:" part after it is ignored). Read: the
// list's flags P, AI, AR; allow ("A") and deny ("D") entries with the
// flags OI, CI, IO, ID, NP; rights as a number ("0x1200a9") or as letter
// pairs (FA, GR, SD, ...); trustees as SIDs ("S-1-5-18") or the system's
// two-letter names for the well-known ones. Empty when the text holds
// anything else (an entry of another type, a name it does not know).
std::optional<AccessList> ParseDacl(std::string_view sddl);

// Whether `list`, a folder's, lets someone who is no administrator write:
// make, change or delete something in the folder or the folder itself, or
// change its list or owner; or change a file made in it (by the entries
// such a file inherits). Entries are weighed in order, and the first entry
// for a trustee a user may hold that grants or denies a right decides that
// right, as the system decides. A user may hold Everyone, Authenticated
// Users, Users, Interactive and the like, and be any account of the
// machine or a domain but the administrators' own and `self` (the account
// that runs the program, an administrator); never SYSTEM, a service, or
// the creator of what is made (the installer).
bool LetsUsersWrite(const AccessList& list, std::string_view self);

}  // namespace setup
