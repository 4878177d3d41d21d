// The wizard's pages 0 to 3 driven through a real installer: what each page
// shows, Back and Agree with the mouse and the keyboard, Cancel and the
// close request with their question, the folder page's refusals, trimming
// and storing, and its browse button with the shell's folder browser.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/probes.h"
#include "tests/support/screenshot.h"
#include "tests/support/shell_checks.h"
#include "tests/support/wizard_session.h"
#include "win/handles.h"

namespace testing_support {
namespace {

// The folder the wizard proposes in this prefix (no drive D:).
constexpr char kProposedFolder[] = "C:\\TAVRO-X";

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetInstallation(); }
  void TearDown() override { ForgetInstallation(); }

  WizardSession Start() { return WizardSession(scratch_.path(), SmallPackage()); }

  ScratchFolder scratch_{L"nav"};
};

// What the shell calls an item in its views (the folder browser's tree):
// a file-system path, or a special folder's item when `path` is empty.
std::wstring ShellName(const std::wstring& path, int specialFolder = CSIDL_DESKTOP) {
  SHFILEINFOW info{};
  if (!path.empty()) {
    SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME);
  } else {
    ITEMIDLIST* item = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, specialFolder, &item))) return {};
    SHGetFileInfoW(reinterpret_cast<const wchar_t*>(item), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME);
    CoTaskMemFree(item);
  }
  return info.szDisplayName;
}

// The folder browser's items from its root, the desktop, down to `folder`
// on drive C: (given without its trailing backslash, "C:" for the root).
std::vector<std::wstring> BrowserPathTo(const std::wstring& folder) {
  std::vector<std::wstring> path = {ShellName({}), ShellName({}, CSIDL_DRIVES), ShellName(L"C:\\")};
  for (size_t at = folder.find(L'\\'); at != std::wstring::npos;) {
    const size_t next = folder.find(L'\\', at + 1);
    path.push_back(ShellName(folder.substr(0, next)));
    at = next;
  }
  return path;
}

// The colour of the text the screen shows in `control`'s place, once the
// control is drawn differently from its background (bounded).
COLORREF InkOnScreen(HWND control) {
  RECT area;
  GetWindowRect(control, &area);
  const COLORREF page = GetSysColor(COLOR_WINDOW);
  const Rgb background{GetRValue(page), GetGValue(page), GetBValue(page)};
  Rgb ink = background;
  CaptureUntil(
      area,
      [&](const Image& shot) {
        ink = InkColor(shot, {0, 0, shot.width, shot.height}, background);
        return !(ink == background);
      },
      kStepTimeout);
  return RGB(ink.r, ink.g, ink.b);
}

// The name a control goes by in a failure; the window itself, or nothing.
std::string FocusName(HWND main, HWND focus) {
  if (!focus) return "nothing";
  return focus == main ? "the window" : ControlName(focus);
}

TEST_F(NavigationTest, PagesShowTheirHeaderAndButtonsAlongBackAndAgree) {
  WizardSession wizard = Start();
  EXPECT_EQ(wizard.GbkOf("NameLb"), "TAVRO-X");
  EXPECT_EQ(wizard.GbkOf("VerLb"), "V18.5");
  EXPECT_EQ(wizard.GbkOf("IntroLb"), "一款小巧实用的系统工具。\r\n");
  // The window caption and the taskbar title differ by one blank.
  EXPECT_EQ(TextGbk(wizard.main()), "TAVRO-X安装向导");
  HWND taskbarEntry = FindTopLevelWindow(wizard.pid(), L"TApplication");
  ASSERT_NE(taskbarEntry, nullptr);
  EXPECT_EQ(TextGbk(taskbarEntry), "TAVRO-X 安装向导");

  struct Step {
    const char* press;  // nullptr: the start
    int page;
    Agree agree;
    const char* what;
  };
  const Step steps[] = {
      {nullptr, 0, Agree::kHidden, "start"},
      {"suiButton2", 1, Agree::kOverNext, "Next: Agree stands in for Next"},
      {"suiButton1", 0, Agree::kHidden, "Back before Agree hides it"},
      {"suiButton2", 1, Agree::kOverNext, "the next Next shows it again in its place"},
      {"suiButton4", 2, Agree::kAway, "Agree moves away for good and goes on as Next"},
      {"suiButton1", 1, Agree::kHidden, "Back after Agree: the plain Next serves"},
      {"suiButton1", 0, Agree::kHidden, "Back to the welcome page"},
      {"suiButton2", 1, Agree::kAway, "Next: Agree stays away"},
      {"suiButton2", 2, Agree::kAway, "Next on page 1 once Agree was used"},
      {"suiButton2", 3, Agree::kAway, "Next takes the proposed folder"},
      {"suiButton1", 2, Agree::kHidden, "Back from page 3"},
      {"suiButton2", 3, Agree::kAway, "Next again"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.press) {
      wizard.Press(step.press);
      wizard.Arrive(step.page);
    }
    EXPECT_EQ(LookMismatches(wizard.main(), step.page, step.agree), "");
    if (step.page == 1) {
      // Start-up has drawn the link grey instead of the design's blue.
      EXPECT_EQ(InkOnScreen(wizard.Get("suiURLLabel1")), RGB(128, 128, 128));
    }
    if (step.page == 2) {
      EXPECT_EQ(wizard.GbkOf("FolderEd"), kProposedFolder);
    }
    if (step.page == 3) {
      EXPECT_EQ(wizard.GbkOf("FolderLb"), kProposedFolder);
    }
  }
  // Back to page 0 sets its texts again.
  for (int page : {2, 1, 0}) {
    wizard.Press("suiButton1");
    wizard.Arrive(page);
  }
  EXPECT_EQ(LookMismatches(wizard.main(), 0, Agree::kHidden), "");
  EXPECT_EQ(wizard.GbkOf("NameLb"), "TAVRO-X");
}

// Keys reach only what the user sees. While Agree lies over Next it has the
// focus, so Enter presses Agree; neither Tab nor Shift+Tab lands on the
// covered Next, nor on Agree once it lies above the window for good.
TEST_F(NavigationTest, KeyboardPressesAgreeNeverTheCoveredNext) {
  struct Step {
    WORD key;  // 0: none, the state at the start
    bool shift;
    int page;
    const char* focus;  // nullptr: the window itself
    Agree agree;
    const char* what;
  };
  const Step steps[] = {
      {0, false, 0, "suiButton2", Agree::kHidden, "the start: Next, first in focus order"},
      {VK_RETURN, false, 1, "suiButton4", Agree::kOverNext, "Enter on Next: Agree shows over it and takes the focus"},
      {VK_TAB, false, 1, "suiButton1", Agree::kOverNext, "Tab from the last control: the first, Back"},
      {VK_TAB, false, 1, "suiButton3", Agree::kOverNext, "Tab passes the covered Next"},
      {VK_TAB, false, 1, "suiButton4", Agree::kOverNext, "Tab: Agree"},
      {VK_TAB, true, 1, "suiButton3", Agree::kOverNext, "Shift+Tab: Cancel"},
      {VK_TAB, true, 1, "suiButton1", Agree::kOverNext, "Shift+Tab passes the covered Next"},
      {VK_TAB, true, 1, "suiButton4", Agree::kOverNext, "Shift+Tab from the first control: the last, Agree"},
      {VK_TAB, false, 1, "suiButton1", Agree::kOverNext, "Tab: Back"},
      {VK_RETURN, false, 0, nullptr, Agree::kHidden, "Enter on Back: Back hides and the window keeps the focus"},
      {VK_TAB, false, 0, "suiButton2", Agree::kHidden, "Tab: Next"},
      {VK_RETURN, false, 1, "suiButton4", Agree::kOverNext, "Enter on Next: Agree takes the focus again"},
      {VK_RETURN, false, 2, nullptr, Agree::kAway, "Enter presses Agree: it moves away and goes on as Next"},
      {VK_TAB, false, 2, "FolderEd", Agree::kAway, "Tab: the folder"},
      {VK_TAB, false, 2, "suiImageButton1", Agree::kAway, "Tab: browse"},
      {VK_TAB, false, 2, "suiButton1", Agree::kAway, "Tab: Back"},
      {VK_TAB, false, 2, "suiButton2", Agree::kAway, "Tab: Next"},
      {VK_TAB, false, 2, "suiButton3", Agree::kAway, "Tab: Cancel"},
      {VK_TAB, false, 2, "FolderEd", Agree::kAway, "Tab passes Agree above the window"},
  };
  WizardSession wizard = Start();
  BringToForeground(wizard.main());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const HWND expected = step.focus ? wizard.Get(step.focus) : wizard.main();
    if (step.key) PressKey(step.key, step.shift);
    const bool focused = PollUntil([&] { return FocusedWindow(wizard.main()) == expected; }, kStepTimeout);
    wizard.Arrive(step.page);
    ASSERT_TRUE(focused) << "the focus is on " << FocusName(wizard.main(), FocusedWindow(wizard.main()));
    EXPECT_EQ(LookMismatches(wizard.main(), step.page, step.agree), "");
  }
}

// Cancel and the close request ask the same question on pages 0 to 3; No
// leaves everything as it was, Yes ends the program.
TEST_F(NavigationTest, CancelAndCloseRequestAskOnPages0To3) {
  struct Case {
    int page;
    bool endByCancel;  // else by a close request
  };
  const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {0, false}, {1, false}, {2, false}, {3, false}};
  const Agree agreeOn[] = {Agree::kHidden, Agree::kOverNext, Agree::kAway, Agree::kAway};
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page) + (c.endByCancel ? ", Cancel" : ", close request"));
    WizardSession wizard = Start();
    wizard.GoTo(c.page, scratch_.path() + L"\\target");

    wizard.Press("suiButton3");
    Box box = WaitForBox(wizard.pid());
    EXPECT_EQ(QuitQuestionMismatches(box), "");
    AnswerMessageBox(box.window, IDNO);

    RequestClose(wizard.main());
    box = WaitForBox(wizard.pid());
    EXPECT_EQ(CloseQuestionMismatches(box), "");
    SaveProgramScreenshot(wizard.main(), ArtifactPath(L"close-question-page" + std::to_wstring(c.page) + L".png"));
    AnswerMessageBox(box.window, IDNO);

    ASSERT_TRUE(Responds(wizard.main()));
    EXPECT_TRUE(wizard.process().Running());
    EXPECT_EQ(LookMismatches(wizard.main(), c.page, agreeOn[c.page]), "");

    if (c.endByCancel) {
      wizard.Press("suiButton3");
    } else {
      RequestClose(wizard.main());
    }
    AnswerMessageBox(WaitForMessageBox(wizard.pid()), IDYES);
    wizard.ExpectEnded();
  }
}

// Each refusal is a notice; the wizard stays on page 2 with the trimmed
// text and stores nothing.
TEST_F(NavigationTest, FolderRefusalsKeepPage2AndStoreNothing) {
  const std::string kChooseFolder = "  提示：请选择目标文件夹！     ";
  const std::string kFullPath = "必须指定完全路径!\r\n比如:\r\nC:\\TAVRO-Y";
  const std::string kDriveRoot = "  提示：不能安装到驱动器的根目录下!  ";
  const std::string kNotCreated = "  提示：创建子文件夹失败！         ";

  // A chain that fails at a name no folder may have, after making "made";
  // and a file where the folder would be.
  const std::wstring made = scratch_.path() + L"\\made";
  const std::wstring badChain = made + L"\\bad|name\\sub";
  const std::wstring file = scratch_.path() + L"\\a file";
  WriteFileBytes(file, "not a folder");

  struct Case {
    std::wstring typed;
    const std::string& notice;
    std::string left;  // FolderEd afterwards
  };
  const Case cases[] = {
      {L"", kChooseFolder, ""},
      {L" \t  ", kChooseFolder, ""},
      {L"C", kFullPath, "C"},
      {L"CD:\\x", kFullPath, "CD:\\x"},
      {L"\\\\server\\share", kFullPath, "\\\\server\\share"},
      {L"中:\\目标", kFullPath, "中:\\目标"},  // two bytes before the colon
      {L"C:", kDriveRoot, "C:"},
      {L"C:\\", kDriveRoot, "C:\\"},
      {L"C:x", kDriveRoot, "C:x"},
      {L"  D:\\ ", kDriveRoot, "D:\\"},
      {L" " + badChain + L"\t", kNotCreated, win::GbkFromWide(badChain)},
      {file, kNotCreated, win::GbkFromWide(file)},
      {file + L"\\deeper", kNotCreated, win::GbkFromWide(file + L"\\deeper")},
      {L"Q:\\TAVRO-X", kNotCreated, "Q:\\TAVRO-X"},  // no such drive
  };

  WizardSession wizard = Start();
  wizard.GoTo(2);
  int shot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(Quote(c.typed));
    SetText(wizard.Get("FolderEd"), c.typed);
    wizard.Press("suiButton2");
    const Box box = WaitForBox(wizard.pid());
    EXPECT_EQ(FolderNoticeMismatches(box, c.notice), "");
    SaveProgramScreenshot(wizard.main(), ArtifactPath(L"refusal" + std::to_wstring(shot++) + L".png"));
    AnswerMessageBox(box.window, IDOK);
    wizard.Arrive(2);
    EXPECT_EQ(wizard.GbkOf("FolderEd"), c.left);
    EXPECT_EQ(LookMismatches(wizard.main(), 2, Agree::kAway), "");
  }
  // The folders made before the failing name stay; nothing else was made.
  EXPECT_EQ(Names(scratch_.path()), L"a file|made|setup.exe");
  EXPECT_EQ(Names(made), L"");

  // Nothing was stored: page 2 shows the proposal again on arrival.
  wizard.Press("suiButton1");
  wizard.Arrive(1);
  wizard.Press("suiButton2");
  wizard.Arrive(2);
  EXPECT_EQ(wizard.GbkOf("FolderEd"), kProposedFolder);
}

// An accepted folder loses the blanks around it, is made with its parents
// and stored; a text over 128 bytes is made in full but stored cut.
TEST_F(NavigationTest, AcceptedFolderIsTrimmedMadeAndStored) {
  const std::wstring folder = scratch_.path() + L"\\目标 文件夹\\子目录";
  const std::wstring longFolder = scratch_.path() + L"\\" + std::wstring(140, L'x');
  const std::string longGbk = win::GbkFromWide(longFolder);
  ASSERT_GT(longGbk.size(), 128u);

  struct Case {
    std::wstring typed, made;
    std::string stored;
  };
  const Case cases[] = {
      {L" \t " + folder + L"  \t", folder, win::GbkFromWide(folder)},
      {longFolder, longFolder, longGbk.substr(0, 128)},
  };
  WizardSession wizard = Start();
  wizard.GoTo(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(Quote(c.typed));
    SetText(wizard.Get("FolderEd"), c.typed);
    wizard.Press("suiButton2");
    wizard.Arrive(3);
    EXPECT_EQ(wizard.GbkOf("FolderLb"), c.stored);
    EXPECT_TRUE(IsFolder(c.made));
    wizard.Press("suiButton1");
    wizard.Arrive(2);
    EXPECT_EQ(wizard.GbkOf("FolderEd"), c.stored);
  }
}

// The browse button opens the shell's folder browser, titled as the folder
// page. A folder chosen in it proposes that folder + "\\" + the product's
// folder name, a drive root the root + the name; Cancel leaves the text.
// Nothing is stored or made before Next.
TEST_F(NavigationTest, BrowseProposesAFolderInTheOneChosen) {
  const win::ComInit com;
  const std::wstring chosen = scratch_.path() + L"\\选定";
  ASSERT_TRUE(CreateDirectoryW(chosen.c_str(), nullptr));
  struct Case {
    std::optional<std::wstring> folder;  // nothing: Cancel
    std::string proposed;
    const wchar_t* screenshot;
  };
  const Case cases[] = {
      {chosen, win::GbkFromWide(chosen) + "\\TAVRO-X", L"browse-folder.png"},
      {L"C:", "C:\\TAVRO-X", L"browse-drive-root.png"},
      {std::nullopt, "D:\\typed", L"browse-cancelled.png"},
  };
  WizardSession wizard = Start();
  wizard.GoTo(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proposed);
    SetText(wizard.Get("FolderEd"), L"D:\\typed");
    wizard.Press("suiImageButton1");
    HWND browser = WaitForMessageBox(wizard.pid());
    HWND tree = FindChildOfClass(browser, WC_TREEVIEWW);
    ASSERT_NE(tree, nullptr) << "no folder tree in the dialog " << Quote(Text(browser));
    bool titled = false;
    for (const ControlInfo& control : Snapshot(browser)) titled |= control.text == L"选择安装目标文件夹";
    EXPECT_TRUE(titled);
    if (c.folder) SelectTreeItem(tree, BrowserPathTo(*c.folder));
    SaveProgramScreenshot(wizard.main(), ArtifactPath(c.screenshot));
    if (c.folder) {
      AnswerMessageBox(browser, IDOK);
    } else {
      AnswerMessageBox(browser, IDCANCEL);
    }
    wizard.Arrive(2);
    EXPECT_EQ(wizard.GbkOf("FolderEd"), c.proposed);
  }
  EXPECT_EQ(Names(chosen), L"");
  wizard.Press("suiButton1");
  wizard.Arrive(1);
  wizard.Press("suiButton2");
  wizard.Arrive(2);
  EXPECT_EQ(wizard.GbkOf("FolderEd"), kProposedFolder);
}

}  // namespace
}  // namespace testing_support
