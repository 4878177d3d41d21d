// The "Shell Folders" values as the shortcut functions read them: missing,
// empty, naming no folder, of the wrong type. No link is saved in this
// program, so the shell never rewrites the values behind the tests' backs.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/error.h"
#include "shell/shortcuts_win.h"
#include "tests/support/probes.h"
#include "tests/support/test_paths.h"
#include "win/text.h"

namespace {

using testing_support::Exists;
using testing_support::SavedRegValue;
using testing_support::ScratchFolder;

// The registry key under HKEY_CURRENT_USER whose Desktop and Programs values every test here
// overwrites and reads back through the setup functions.
constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string Gbk(const std::wstring& wide) { return win::GbkFromWide(wide); }

class ShellFoldersTest : public ::testing::Test {
 protected:
  ScratchFolder scratch_{L"folders"};
  const std::string target_ = Gbk(scratch_.path()) + "\\app.exe";
  // A path no test creates; the tests that point a value at it then check it is still absent, so
  // the shortcut functions must not create a missing folder.
  const std::wstring missing_ = scratch_.path() + L"\\missing";
  // The values the shortcut functions read, put back as they were.
  SavedRegValue desktop_{HKEY_CURRENT_USER, kShellFolders, L"Desktop"};
  SavedRegValue programs_{HKEY_CURRENT_USER, kShellFolders, L"Programs"};
};

TEST_F(ShellFoldersTest, ValuesAreReadAsStored) {
  // Stored as REG_EXPAND_SZ, the value still comes back unexpanded, with %USERPROFILE% left as
  // text.
  desktop_.SetText(L"%USERPROFILE%\\桌面", REG_EXPAND_SZ);
  programs_.SetText(L"C:\\开始菜单\\程序");
  EXPECT_EQ(setup::GetDesktopFolder(), "%USERPROFILE%\\桌面");
  EXPECT_EQ(setup::GetProgramsFolder(), "C:\\开始菜单\\程序");
  // A removed value and an empty one both read as an empty string rather than an error.
  desktop_.Remove();
  programs_.SetText(L"");
  EXPECT_EQ(setup::GetDesktopFolder(), "");
  EXPECT_EQ(setup::GetProgramsFolder(), "");
}

TEST_F(ShellFoldersTest, NonStringValueIsAnErrorForTheCaller) {
  // A DWORD where text is expected makes the getter throw, and both creators pass that error on
  // instead of treating it as no folder.
  desktop_.SetNumber(1);
  programs_.SetNumber(1);
  EXPECT_THROW(setup::GetDesktopFolder(), setup::Error);
  EXPECT_THROW(setup::CreateDesktopShortcut(target_, "app", ""), setup::Error);
  EXPECT_THROW(setup::CreateProgramsShortcut("group", target_, "app", ""), setup::Error);
}

TEST_F(ShellFoldersTest, NoDesktopFolderCreatesNothing) {
  // Three ways the desktop value can name no folder; each must end without an error and without a
  // shortcut.
  struct Case {
    const char* what;
    bool remove;
    std::wstring value;
  } cases[] = {{"removed", true, L""}, {"empty", false, L""}, {"missing folder", false, missing_}};
  for (const Case& c : cases) {
    if (c.remove) {
      desktop_.Remove();
    } else {
      desktop_.SetText(c.value);
    }
    EXPECT_NO_THROW(setup::CreateDesktopShortcut(target_, "app", "")) << c.what;
  }
  EXPECT_FALSE(Exists(missing_));
  EXPECT_FALSE(Exists(missing_ + L"\\app.lnk"));
}

TEST_F(ShellFoldersTest, NoProgramsFolderCreatesNothingNotEvenTheGroup) {
  // The group folder would sit under missing_, so missing_ still being absent shows the group was
  // not created either.
  programs_.SetText(missing_);
  EXPECT_NO_THROW(setup::CreateProgramsShortcut("group", target_, "app", ""));
  EXPECT_FALSE(Exists(missing_));
  programs_.Remove();
  EXPECT_NO_THROW(setup::CreateProgramsShortcut("group", target_, "app", ""));
}

}  // namespace
