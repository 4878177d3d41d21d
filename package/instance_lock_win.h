#pragma once
// One installer or uninstaller of a product at a time: a mutex named for
// the product, taken before either changes anything and held until it ends.
// Another one that finds it taken tells so and ends (the status 1618 of
// unattended runs, on which deployment tools retry).
//
// The name lies in the system's global namespace, so that an installation
// run by a deployment tool (as SYSTEM, in session 0) and one on a user's
// desktop exclude each other. The mutex lets only SYSTEM and
// Administrators open it. A user who makes an object of that name first
// (squatting, which the global namespace allows for mutexes) cannot make
// the programs wait or fail: a name whose object is not an administrator's
// is passed over, and the run goes on unguarded, as every run did before
// the guard.
#include <windows.h>

#include <string>

#include "package/setup_config.h"
#include "win/handles.h"

namespace setup {

// "Global\setup-" followed by the SHA-256 of InstanceLockKey(record)
// (package/product_keys.h), in hexadecimal: the same for every installer
// and uninstaller of the product, of any version, and a name of fixed
// length whatever the product's names hold.
std::wstring InstanceLockName(const SetupConfig& record);

enum class InstanceLockState {
  kTaken,      // this program holds it
  kBusy,       // another installer or uninstaller of the product holds it
  kUnguarded,  // the name is another's (squatted) or the system has no mutex for it
};

// The product's mutex, released when this goes.
class InstanceLock {
 public:
  InstanceLock() = default;
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  ~InstanceLock();

  InstanceLockState state() const { return state_; }
  bool held() const { return mutex_.valid(); }

  // Takes the product's mutex, never waiting for it. A mutex left by a
  // program that ended without letting it go is taken.
  static InstanceLock Take(const SetupConfig& record);

 private:
  void Release();
  win::UniqueHandle mutex_;  // held when the state is kTaken
  InstanceLockState state_ = InstanceLockState::kUnguarded;
};

// The status of an unattended run that finds another one running
// (ERROR_INSTALL_ALREADY_RUNNING).
inline constexpr int kInstanceBusyStatus = 1618;

// What an interactive run shows then: kInstanceBusyMessage (installed/texts.h).

}  // namespace setup
