// The process walk against real processes: copies of a stand-in program
// started under the product's names and under names that must not match.
#include "shell/process_kill_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "win/text.h"

namespace {

using testing_support::Process;
using testing_support::ScratchFolder;

constexpr DWORD kWaitMs = 30000;
constexpr DWORD kEndedByWalk = 0xFFFFFFFF;
// The product's two programs (installed/product_programs_win.h), as GBK.
constexpr char kProduct[] = "TAVRO-X.exe";
constexpr char kUpdater[] = "KMN-D-Up.exe";

// A copy of the stand-in, started under a name of the test's choosing.
struct Child {
  std::wstring name;
  Process process;

  // The exit code once it has ended (waited for: termination is asynchronous).
  DWORD ExitCodeAfterEnd() const { return process.WaitForExit(kWaitMs); }
  bool Running() const { return process.Running(); }
};

class ProcessWalk : public ::testing::Test {
 protected:
  // Starts the stand-in as `name`, in a folder of its own (names that differ
  // only in letter case cannot share a folder) or in `place` below the
  // scratch folder, and waits until the process list shows it under that
  // name (a process is listed with its name only once it has started).
  Child& Start(const std::wstring& name, const std::wstring& arguments = L"", const std::wstring& place = L"") {
    const std::wstring folder = Folder(place.empty() ? std::to_wstring(children_.size()) : place);
    for (size_t at = folder.find(L'\\', 3); at != std::wstring::npos; at = folder.find(L'\\', at + 1)) {
      CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    }
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring exe = folder + L"\\" + name;
    EXPECT_TRUE(CopyFileW(testing_support::ProgramFromEnvironment(L"TEST_STAND_IN").c_str(), exe.c_str(), FALSE));

    children_.push_back(std::make_unique<Child>(Child{name, Process::Start(exe, arguments)}));
    Child& child = *children_.back();
    const std::wstring listed = testing_support::WaitUntilListed(child.process, name, kWaitMs);
    // A walker may be done before it is seen; everything else must be listed.
    if (child.Running()) {
      EXPECT_EQ(listed, name);
    }
    return child;
  }

  std::wstring Folder(const std::wstring& place) const { return scratch_.path() + L"\\" + place; }

 private:
  ScratchFolder scratch_{L"walk"};
  // Ended with the test, before the scratch folder goes.
  std::vector<std::unique_ptr<Child>> children_;
};

TEST_F(ProcessWalk, EndsEveryProcessOfTheExactNameOnly) {
  Child& first = Start(L"TAVRO-X.exe");
  Child& second = Start(L"TAVRO-X.exe");
  Child& otherCase = Start(L"tavro-x.exe");
  Child& suffix = Start(L"TAVRO-X.exe.bak");
  Child& prefix = Start(L"xTAVRO-X.exe");
  Child& updater = Start(L"KMN-D-Up.exe");

  setup::TerminateProcessesNamed(kProduct);

  // Termination is asynchronous: the survivors are looked at once the
  // ended processes are gone.
  EXPECT_EQ(first.ExitCodeAfterEnd(), kEndedByWalk);
  EXPECT_EQ(second.ExitCodeAfterEnd(), kEndedByWalk);
  for (const Child* survivor : {&otherCase, &suffix, &prefix, &updater}) {
    EXPECT_TRUE(survivor->Running()) << win::Utf8FromWide(survivor->name);
  }

  setup::TerminateProcessesNamed(kUpdater);
  EXPECT_EQ(updater.ExitCodeAfterEnd(), kEndedByWalk);
  EXPECT_TRUE(otherCase.Running());
}

TEST_F(ProcessWalk, NoMatchingProcessChangesNothing) {
  Child& other = Start(L"other.exe");
  // Termination is asynchronous: a marker ended by one more walk after the
  // two under test shows, once it is gone, that a termination they asked
  // for by mistake has had as long to take effect.
  Child& marker = Start(L"walk-marker.exe");
  setup::TerminateProcessesNamed(kProduct);
  setup::TerminateProcessesNamed(kUpdater);
  setup::TerminateProcessesNamed("walk-marker.exe");
  EXPECT_EQ(marker.ExitCodeAfterEnd(), kEndedByWalk);
  EXPECT_TRUE(other.Running());
}

TEST_F(ProcessWalk, NeverEndsTheWalkingProcessItself) {
  // An installer that carries the product's name runs the walk for it: it
  // ends the other process of that name and survives (exit code 7).
  Child& other = Start(L"TAVRO-X.exe");
  Child& walker = Start(L"TAVRO-X.exe", L"walk TAVRO-X.exe");
  EXPECT_EQ(walker.ExitCodeAfterEnd(), 7u);
  EXPECT_EQ(other.ExitCodeAfterEnd(), kEndedByWalk);
}

TEST_F(ProcessWalk, EndsEveryProcessOfAFolderAndTheNamedOnesThenWaits) {
  Child& inFolder = Start(L"any.exe", L"", L"产品");
  Child& below = Start(L"helper.exe", L"", L"产品\\bin");
  Child& updater = Start(L"KMN-D-Up.exe", L"", L"elsewhere");
  Child& namesake = Start(L"any.exe", L"", L"产品2");  // a folder whose name only begins alike
  Child& bystander = Start(L"other.exe", L"", L"elsewhere");

  // The folder as another spelling names it: other letter case, a trailing backslash.
  std::wstring folder = Folder(L"产品\\");
  for (wchar_t& c : folder) c = static_cast<wchar_t>(towupper(c));
  EXPECT_TRUE(setup::EndProcessesAndWait(folder, {kUpdater}, kWaitMs));
  // Waited for: they have ended when the call returns.
  for (const Child* ended : {&inFolder, &below, &updater}) {
    EXPECT_FALSE(ended->Running()) << win::Utf8FromWide(ended->name);
    EXPECT_EQ(ended->ExitCodeAfterEnd(), kEndedByWalk);
  }
  EXPECT_TRUE(namesake.Running());
  EXPECT_TRUE(bystander.Running());

  // A drive's root is no product's folder: it ends nothing.
  EXPECT_TRUE(setup::EndProcessesAndWait(L"C:\\", {}, kWaitMs));
  EXPECT_TRUE(setup::EndProcessesAndWait(L"C:", {}, kWaitMs));
  EXPECT_TRUE(bystander.Running());
}

}  // namespace
