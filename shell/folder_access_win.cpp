/*
 * Wraps the Windows security calls for folders. SecurityDescriptor turns SDDL text into a
 * descriptor it owns, offered as SECURITY_ATTRIBUTES or as its DACL. CreateFolderWithAccess
 * applies it when making a folder, and SetFolderAccess applies it to an existing one.
 * ReadFolderAccess returns a folder's DACL as SDDL text, and ProcessAccount returns the running
 * account's SID text. Failures come back as false, an empty optional or an empty string, except
 * that the constructor throws and CreateFolderWithAccess lets that exception through.
 */
#include "shell/folder_access_win.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "win/system_error.h"
#include "win/text.h"

namespace setup {
namespace {

std::string TextOfSid(PSID sid) {
  wchar_t* text = nullptr;
  // Failure yields an empty string, which ProcessAccount passes on unchanged.
  if (!ConvertSidToStringSidW(sid, &text)) return {};
  // The system allocates the text; `owned` releases it on return, after the UTF-8 copy is made.
  const win::UniqueLocalMemory owned(text);
  return win::Utf8FromWide(text);
}

}  // namespace

SecurityDescriptor::SecurityDescriptor(const char* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(win::WideFromUtf8(sddl).c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    win::ThrowSystemError("Cannot make the access list " + std::string(sddl));
  }
  descriptor_.reset(descriptor);
  // attributes_ points at the descriptor held by descriptor_, which is why copying is deleted.
  // Handle inheritance is FALSE.
  attributes_ = {sizeof(attributes_), descriptor, FALSE};
}

PACL SecurityDescriptor::dacl() const {
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  // A descriptor whose DACL is absent gives null rather than failing.
  if (!GetSecurityDescriptorDacl(descriptor_.get(), &present, &dacl, &defaulted) || !present) return nullptr;
  return dacl;
}

bool CreateFolderWithAccess(const std::wstring& path, const char* sddl) {
  SecurityDescriptor descriptor(sddl);
  return CreateDirectoryW(path.c_str(), descriptor.attributes()) != FALSE;
}

bool SetFolderAccess(const std::wstring& path, const char* sddl) {
  try {
    const SecurityDescriptor descriptor(sddl);
    std::wstring name = path;  // the call takes a writable text
    // The call needs a writable buffer, hence the copy of `path`.
    return SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 descriptor.dacl(), nullptr) == ERROR_SUCCESS;
  } catch (const std::exception&) {
    // A bad SDDL text, which makes the constructor throw, becomes false here like a refused call.
    return false;
  }
}

std::optional<std::string> ReadFolderAccess(const std::wstring& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const win::UniqueLocalMemory owned(descriptor);
  wchar_t* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                            &text, nullptr)) {
    return std::nullopt;
  }
  const win::UniqueLocalMemory ownedText(text);
  return win::Utf8FromWide(text);
}

std::string ProcessAccount() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  const win::UniqueHandle owned(token);
  DWORD size = 0;
  // This first call passes no buffer only to learn the needed size, so its failure is expected; a
  // size of 0 means the query itself failed.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  // The buffer holds the TOKEN_USER and the SID it points to, so the pointer stays valid while the
  // buffer lives.
  return TextOfSid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

}  // namespace setup
