#pragma once
// The machine a test installs on and removes from, under Wine, and the
// steps that let it compare the machine with an earlier state of itself:
// every program it starts counted and waited for, Wine's restart, the
// machine's state and what changed since an earlier one.
//
// A test of its own prefix (each starts from Wine's first state) makes one
// before it starts anything.
#include <string>
#include <vector>

#include "tests/support/machine_state.h"
#include "tests/support/process.h"

namespace testing_support {

class WineMachine {
 public:
  // Has Wine write now what it writes the first time a program of the
  // session needs it (the display devices, the users' profiles folder),
  // as Windows has it from the start, so that it is no change later; then
  // counts every program started from this test program on.
  WineMachine();

  // Waits until every program started from here, and every program they
  // started (an uninstaller's copy of itself among them), has ended.
  void WaitForEveryProgramToEnd();

  // Wine's restart: the files marked for removal at the next restart
  // (PendingFileRenameOperations, listed in the log first) are removed, as
  // Windows does at boot.
  void Restart();

  // The machine's state now, `what` naming it in the log.
  static MachineState Snapshot(const std::string& what);

  // The differences from `before` to now, apart from Wine's own
  // (kWineChanges), which go to the log to keep the list honest.
  static std::vector<std::string> ChangesSince(const MachineState& before);

 private:
  LaunchCounter launched_;
};

}  // namespace testing_support
