#include "package/instance_lock_win.h"

#include <aclapi.h>
#include <sddl.h>

#include <utility>

#include "base/strings.h"
#include "package/product_keys.h"
#include "package/sha256.h"
#include "win/handles.h"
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

win::UniqueHandle CreateNamed(const std::wstring& name, const wchar_t* sddl, DWORD& error) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
    error = GetLastError();
    return {};
  }
  const win::UniqueLocalMemory owned(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  win::UniqueHandle mutex(CreateMutexW(&attributes, FALSE, name.c_str()));
  error = GetLastError();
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
  const win::UniqueLocalMemory owned(descriptor);
  return IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid);
}

}  // namespace

std::wstring InstanceLockName(const SetupConfig& record) {
  const std::string key = InstanceLockKey(record);
  const auto digest = setup::Sha256Of({reinterpret_cast<const uint8_t*>(key.data()), key.size()});
  return L"Global\\setup-" + win::WideFromUtf8(HexText(digest));
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : mutex_(std::move(other.mutex_)), state_(other.state_) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    Release();
    mutex_ = std::move(other.mutex_);
    state_ = other.state_;
  }
  return *this;
}

InstanceLock::~InstanceLock() { Release(); }

void InstanceLock::Release() {
  if (mutex_) ReleaseMutex(mutex_.get());
  mutex_.reset();
}

InstanceLock InstanceLock::Take(const SetupConfig& record) {
  InstanceLock lock;
  const std::wstring name = InstanceLockName(record);
  DWORD error = ERROR_SUCCESS;
  win::UniqueHandle mutex = CreateNamed(name, kOwnedMutexAccess, error);
  if (!mutex && error == ERROR_INVALID_OWNER) mutex = CreateNamed(name, kMutexAccess, error);
  // Not there to open (ERROR_ACCESS_DENIED: an object of that name that
  // refuses administrators is none of ours), or another's: no guard.
  if (!mutex) return lock;
  if (error == ERROR_ALREADY_EXISTS && !OwnedByAdministrators(mutex.get())) return lock;
  const DWORD wait = WaitForSingleObject(mutex.get(), 0);
  if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
    lock.mutex_ = std::move(mutex);
    lock.state_ = InstanceLockState::kTaken;
  } else {
    // WAIT_TIMEOUT: another one holds it. WAIT_FAILED cannot come of a
    // handle just made: counted as held too, which ends the run and
    // changes nothing.
    lock.state_ = InstanceLockState::kBusy;
  }
  return lock;
}

}  // namespace setup
