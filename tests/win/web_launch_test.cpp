// Web launching against a stand-in browser registered for HTML files in the
// test prefix: it records the command line it is started with, and which
// process started it. A stand-in shell (Wine sets no shell window) is the
// desktop's shell that the browser must be started from.
#include "wizard/web_launch.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/desktop_shell.h"
#include "tests/support/probes.h"
#include "tests/support/process.h"
#include "tests/support/shell_checks.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/test_paths.h"
#include "win/desktop_user.h"
#include "win/handles.h"
#include "win/text.h"
#include "wizard/rules/web_address.h"

namespace {

using testing_support::kHtmlOpenCommand;
using testing_support::LaunchCounter;
using testing_support::SavedRegValue;
using testing_support::ScratchFolder;
using testing_support::StandInBrowser;
using testing_support::StandInShell;

constexpr char kSite[] = "http://www.example.com/";

class WebLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override { shell_.emplace(testing_support::ProgramFromEnvironment(L"TEST_SHELL")); }

  // The command lines the stand-in browser recorded, once `count` of them
  // are there (or the wait gave up).
  std::vector<std::wstring> WaitForRecords(size_t count) const {
    std::vector<std::wstring> records;
    for (const DWORD deadline = GetTickCount() + 30000; GetTickCount() < deadline; Sleep(50)) {
      records = browserProgram_.Records();
      if (records.size() >= count) break;
    }
    return records;
  }

  // Removes what the stand-in browser recorded so far.
  void RemoveRecords() const { browserProgram_.RemoveRecords(); }

  static LaunchCounter launches_;
  ScratchFolder scratch_{L"web"};
  const StandInBrowser browserProgram_{scratch_.path() + L"\\浏览器"};
  const std::wstring browser_ = browserProgram_.exe();
  // The default value of HKCR\htmlfile\shell\open\command, put back as it
  // was when the test ends.
  SavedRegValue command_{HKEY_CLASSES_ROOT, kHtmlOpenCommand, nullptr};
  // The desktop's shell, which starts what is opened as the desktop's user.
  std::optional<StandInShell> shell_;
};

LaunchCounter WebLaunchTest::launches_;

TEST_F(WebLaunchTest, BrowserPathIsTheQuotedProgramOfTheCommand) {
  command_.SetText(L"\"" + browser_ + L"\" -nohome \"%1\"");
  EXPECT_EQ(setup::HtmlBrowserPath(), win::GbkFromWide(browser_));

  struct Case {
    const char* what;
    std::optional<std::wstring> command;  // none: a number instead of a text
  } nothing[] = {
      {"unquoted", browser_ + L" %1"},
      {"one quote", L"\"" + browser_ + L" %1"},
      {"empty", L""},
      {"number", std::nullopt},
  };
  for (const Case& c : nothing) {
    if (c.command) {
      command_.SetText(*c.command);
    } else {
      command_.SetNumber(1);
    }
    EXPECT_EQ(setup::HtmlBrowserPath(), "") << c.what;
  }
  command_.Remove();
  EXPECT_EQ(setup::HtmlBrowserPath(), "");
  RegDeleteKeyW(HKEY_CLASSES_ROOT, kHtmlOpenCommand);
  EXPECT_EQ(setup::HtmlBrowserPath(), "");
}

TEST_F(WebLaunchTest, BrowserGetsTheUrlUnchanged) {
  command_.SetText(L"\"" + browser_ + L"\" -nohome \"%1\"");
  const unsigned long before = launches_.Total();
  setup::OpenUrlInBrowser("http://www.example.com/青岚星 X-jiaocheng.asp");
  EXPECT_EQ(launches_.Total() - before, 1u);

  const std::vector<std::wstring> records = WaitForRecords(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], L"\"" + browser_ + L"\" http://www.example.com/青岚星 X-jiaocheng.asp");
}

// The browser is the shell's child, with the shell's token: never the
// installer's (this program's) own child.
TEST_F(WebLaunchTest, TheBrowserIsStartedByTheDesktopsShell) {
  command_.SetText(L"\"" + browser_ + L"\" \"%1\"");
  EXPECT_EQ(win::DesktopShellProcess(), shell_->pid());
  setup::OpenUrlInBrowser("http://www.example.com/");
  ASSERT_EQ(WaitForRecords(1).size(), 1u);
  EXPECT_EQ(browserProgram_.Parents(), std::vector<DWORD>{shell_->pid()});
}

// Where no shell runs (SYSTEM, a service's desktop, nobody logged on), the
// installer starts nothing itself.
TEST_F(WebLaunchTest, NothingStartsWithoutTheDesktopsShell) {
  command_.SetText(L"\"" + browser_ + L"\" \"%1\"");
  shell_.reset();
  ASSERT_EQ(win::DesktopShellProcess(), 0u);
  const unsigned long before = launches_.Total();
  setup::OpenUrlInBrowser("http://www.example.com/");
  EXPECT_FALSE(win::StartAsDesktopUser(browser_, L"x", L""));
  EXPECT_EQ(launches_.Total() - before, 0u);
}

TEST_F(WebLaunchTest, NothingStartsWithoutARegisteredBrowser) {
  const unsigned long before = launches_.Total();
  command_.SetText(browser_ + L" %1");
  setup::OpenUrlInBrowser("http://www.example.com/");
  command_.SetNumber(1);
  setup::OpenUrlInBrowser("http://www.example.com/");
  RegDeleteKeyW(HKEY_CLASSES_ROOT, kHtmlOpenCommand);
  setup::OpenUrlInBrowser("http://www.example.com/");
  EXPECT_EQ(launches_.Total() - before, 0u);
}

// The connection state the stand-in for InternetGetConnectedState reports,
// and the reserved argument it was last asked with.
struct ConnectionState {
  BOOL connected;
  DWORD flags;
};
ConnectionState reportedState;
DWORD askedReserved = 0xDEAD;

BOOL WINAPI ReportConnectionState(DWORD* flags, DWORD reserved) {
  askedReserved = reserved;
  *flags = reportedState.flags;
  return reportedState.connected;
}

TEST_F(WebLaunchTest, TutorialPageOpensOnceWhenTheMachineIsOnline) {
  command_.SetText(L"\"" + browser_ + L"\" \"%1\"");
  const struct Case {
    const char* what;
    ConnectionState state;
    bool opens;
  } cases[] = {
      {"modem", {TRUE, INTERNET_CONNECTION_MODEM}, true},
      {"LAN", {TRUE, INTERNET_CONNECTION_LAN}, true},
      {"proxy", {TRUE, INTERNET_CONNECTION_PROXY}, true},
      {"LAN through a proxy", {TRUE, INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_PROXY}, true},
      {"LAN, with other flags", {TRUE, INTERNET_CONNECTION_LAN | INTERNET_RAS_INSTALLED}, true},
      {"connected, none of the three", {TRUE, INTERNET_RAS_INSTALLED | INTERNET_CONNECTION_CONFIGURED}, false},
      {"connected, no flags", {TRUE, 0}, false},
      {"not connected, LAN flag set", {FALSE, INTERNET_CONNECTION_LAN}, false},
      {"offline", {FALSE, INTERNET_RAS_INSTALLED | INTERNET_CONNECTION_OFFLINE}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reportedState = c.state;
    askedReserved = 0xDEAD;
    const unsigned long before = launches_.Total();
    setup::OpenTutorialPage(setup::TutorialAddress(kSite, "TAVRO-青岚星 TAVRO-X"), ReportConnectionState);
    EXPECT_EQ(askedReserved, 0u);
    EXPECT_EQ(launches_.Total() - before, c.opens ? 1u : 0u);
    if (c.opens) {
      const std::vector<std::wstring> records = WaitForRecords(1);
      EXPECT_EQ(records, std::vector<std::wstring>{L"\"" + browser_ + L"\" http://www.example.com/青岚星 X-jiaocheng.asp"});
      RemoveRecords();
    }
  }
}

TEST_F(WebLaunchTest, NoConnectionQueryOpensNothing) {
  command_.SetText(L"\"" + browser_ + L"\" \"%1\"");
  const unsigned long before = launches_.Total();
  setup::OpenTutorialPage(setup::TutorialAddress(kSite, "TAVRO-X"), nullptr);
  EXPECT_EQ(launches_.Total() - before, 0u);
}

}  // namespace
