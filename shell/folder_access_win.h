#pragma once
// Giving folders their access lists (shell/folder_access.h) and reading a
// folder's list back, through the system's security calls.
#include <windows.h>

#include <optional>
#include <string>

#include "win/handles.h"

namespace setup {

// A security descriptor made from SDDL text, for the calls that make a
// folder or an object with it.
class SecurityDescriptor {
 public:
  // Throws setup::Error with the system's reason when `sddl` is not one.
  explicit SecurityDescriptor(const char* sddl);
  SecurityDescriptor(const SecurityDescriptor&) = delete;
  SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;
  // Not inheritable by child processes.
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
  // Its access list (null for a descriptor without one).
  PACL dacl() const;

 private:
  win::UniqueLocalMemory descriptor_;
  SECURITY_ATTRIBUTES attributes_{};
};

// Makes the folder `path` with the access list `sddl`; false, as
// CreateDirectoryW, when it cannot (the last error says why).
bool CreateFolderWithAccess(const std::wstring& path, const char* sddl);

// Gives the existing folder `path` the access list `sddl` as a protected
// list (nothing inherited from the folder above), and what lies in it the
// entries it inherits from there (SetNamedSecurityInfoW). False when the
// list cannot be set (a disk that keeps none, no right to).
bool SetFolderAccess(const std::wstring& path, const char* sddl);

// The access list of `path` as SDDL text ("D:..."); empty when it cannot be
// read.
std::optional<std::string> ReadFolderAccess(const std::wstring& path);

// The account the program runs as, as SID text ("S-1-5-21-...-1001");
// empty when it cannot be told.
std::string ProcessAccount();

}  // namespace setup
