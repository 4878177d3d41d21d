#include "package/instance_lock_win.h"

#include <aclapi.h>
#include <sddl.h>

#include <utility>

#include "base/strings.h"
#include "package/product_keys.h"
#include "win/sha256.h"
#include "win/text.h"

namespace setup {
namespace {

// Only SYSTEM and Administrators may open it; the owner, Administrators,
// is what marks the name as the programs' own.
constexpr wchar_t kOwnedMutexAccess[] = L"O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)";
// The same without naming the owner, for an account that may not name
// Administrators as an object's owner: the owner is then the account
// itself (SYSTEM, say), which passes as the programs' own too.
constexpr wchar_t kMutexAccess[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)";

HANDLE CreateNamed(const std::wstring& name, const wchar_t* sddl, DWORD& error) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
    error = GetLastError();
    return nullptr;
  }
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  HANDLE mutex = CreateMutexW(&attributes, FALSE, name.c_str());
  error = GetLastError();
  LocalFree(descriptor);
  return mutex;
}

// Whether the mutex's owner is SYSTEM or Administrators: one that the
// programs made, not one a user made first.
bool OwnedByAdministrators(HANDLE mutex) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(mutex, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const bool ours = IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid);
  LocalFree(descriptor);
  return ours;
}

}  // namespace

std::wstring InstanceLockName(const SetupConfig& record) {
  const std::string key = InstanceLockKey(record);
  const auto digest = win::Sha256({reinterpret_cast<const uint8_t*>(key.data()), key.size()});
  return L"Global\\setup-" + win::WideFromUtf8(HexText(digest));
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : mutex_(std::exchange(other.mutex_, nullptr)), state_(other.state_) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    Release();
    mutex_ = std::exchange(other.mutex_, nullptr);
    state_ = other.state_;
  }
  return *this;
}

InstanceLock::~InstanceLock() { Release(); }

void InstanceLock::Release() {
  if (!mutex_) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
  mutex_ = nullptr;
}

InstanceLock InstanceLock::Take(const SetupConfig& record) {
  InstanceLock lock;
  const std::wstring name = InstanceLockName(record);
  DWORD error = ERROR_SUCCESS;
  HANDLE mutex = CreateNamed(name, kOwnedMutexAccess, error);
  if (!mutex && error == ERROR_INVALID_OWNER) mutex = CreateNamed(name, kMutexAccess, error);
  // Not there to open (ERROR_ACCESS_DENIED: an object of that name that
  // refuses administrators is none of ours), or another's: no guard.
  if (!mutex) return lock;
  if (error == ERROR_ALREADY_EXISTS && !OwnedByAdministrators(mutex)) {
    CloseHandle(mutex);
    return lock;
  }
  const DWORD wait = WaitForSingleObject(mutex, 0);
  if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
    lock.mutex_ = mutex;
    lock.state_ = InstanceLockState::kTaken;
  } else {
    CloseHandle(mutex);
    lock.state_ = InstanceLockState::kBusy;
  }
  return lock;
}

}  // namespace setup
