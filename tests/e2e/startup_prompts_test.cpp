// Start-up as a user meets it: real installers under Wine, their questions
// and error reports read and answered with the UI driver; where "tmp.cx"
// goes; a window that cannot be built. The test runs with a drive D: (an
// empty folder), where an installer can lie in a drive's root.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/resource_ids.h"
#include "package/framing.h"
#include "package/package_builder.h"
#include "tests/support/crafted_installer.h"
#include "tests/support/probes.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_driver.h"
#include "tests/support/wizard_session.h"
#include "tests/support/wizard_walk.h"
#include "tools/mksetup/pe_resources.h"
#include "win/text.h"

namespace {

using namespace testing_support;

const std::wstring kReinstallPrompt = win::WideFromGbk("   青岚提示：青岚星软件已经安装,覆盖原来以前的吗？        ");
const std::wstring kDamagedPrompt = win::WideFromGbk("   青岚提示：文件资源校核不完整,继续吗？      ");
const std::wstring kProductKey = L"Software\\TestVendor\\TAVRO-X";
// The application title until the record names the product: the
// executable's name.
constexpr wchar_t kExecutableTitle[] = L"setup";
const std::wstring kProductTitle = win::WideFromGbk("TAVRO-X 安装向导");

// Removes a file or a folder tree of that name, if there is one.
void RemoveAny(const std::wstring& path) {
  if (!DeleteFileW(path.c_str())) RemoveTree(path);
}

struct WindowSearch {
  DWORD pid;
  const wchar_t* className;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectWindowOfClass(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->pid && wcscmp(name, search->className) == 0 && search->found.size() < 16) {
    search->found.push_back(window);  // capacity reserved: cannot throw
  }
  return TRUE;
}

// Every top-level window of process `pid` of class `className`, shown or
// not.
std::vector<HWND> AllTopLevelWindows(DWORD pid, const wchar_t* className) {
  WindowSearch search{pid, className, {}};
  search.found.reserve(16);
  EnumWindows(CollectWindowOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Whether the box shows the system's error icon: a red disc with a white
// cross (the question icon is blue, the exclamation yellow, the
// information one blue). Looked for until it is on the screen (bounded).
bool ShowsErrorIcon(HWND box, const std::wstring& screenshot) {
  RECT area{};
  GetWindowRect(box, &area);
  const auto hasIcon = [](const Image& image) {
    return std::count_if(image.pixels.begin(), image.pixels.end(),
                         [](const Rgb& p) { return p.r > 180 && p.g < 90 && p.b < 90; }) > 50;
  };
  const Image image = CaptureUntil(area, hasIcon, kStepTimeout);
  SavePng(image, screenshot);
  return hasIcon(image);
}

// What the program showed from the press of `button` in its question `box`
// until it ended.
struct AfterAnswer {
  bool windowShown = false;
  bool anotherBox = false;
  bool ended = false;
  DWORD exitCode = 0;
};

// Presses `button` and watches the program until it ends: whether its main
// window (which exists, hidden, while start-up asks) or another box shows.
AfterAnswer AnswerAndWatchTheEnd(Process& p, HWND box, int button) {
  const std::vector<HWND> mains = AllTopLevelWindows(p.pid(), kWizardWindowClass);
  EXPECT_EQ(mains.size(), 1u) << "the window is built before start-up asks";
  HWND main = mains.empty() ? nullptr : mains[0];
  EXPECT_FALSE(main && IsWindowVisible(main)) << "the window shows before start-up has finished";
  AfterAnswer after;
  if (!PostMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0)) {
    ADD_FAILURE() << "cannot press the box's button " << button;
    return after;
  }
  // Looked at without pause: a window shown just before the program ends
  // is visible only for a moment.
  const ULONGLONG deadline = GetTickCount64() + kStepTimeout;
  while (!(after.ended = WaitForSingleObject(p.handle(), 0) == WAIT_OBJECT_0) && GetTickCount64() < deadline) {
    if (main && IsWindowVisible(main)) after.windowShown = true;
    if (HWND other = FindMessageBox(p.pid()); other && other != box) after.anotherBox = true;
    Sleep(0);
  }
  if (after.ended) GetExitCodeProcess(p.handle(), &after.exitCode);
  return after;
}

// The pixels of the licence link (page 1) that are drawn blue or grey.
struct LinkColours {
  long blue = 0, gray = 0;
};

// Counted once the screen shows it as a link (blue, no grey), or as it
// shows it when that did not come within kStepTimeout: the page is painted,
// and put on the screen, a while after it shows.
LinkColours LinkColoursOf(HWND link, const std::wstring& screenshot) {
  RECT area{};
  GetWindowRect(link, &area);
  LinkColours colours;
  const Image image = CaptureUntil(
      area,
      [&](const Image& shot) {
        colours = {};
        for (const Rgb& p : shot.pixels) {
          if (p.b > 160 && p.r < 100 && p.g < 100) ++colours.blue;
          if (p.r == p.g && p.g == p.b && p.r >= 96 && p.r <= 160) ++colours.gray;
        }
        return colours.blue > 0 && colours.gray == 0;
      },
      kStepTimeout);
  SavePng(image, screenshot);
  return colours;
}

class StartupPromptsTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetInstallation(); }
  void TearDown() override { ForgetInstallation(); }

  static void MarkInstalled() {
    const DWORD one = 1;
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExW(key, L"Setup", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
  }

  static setup::PackageResources Package(bool damaged) {
    setup::PackageResources package =
        setup::BuildPackage(SampleRecord(), {Bytes("a file"), Bytes("another file")});
    if (damaged) package.setupPack = setup::DeflateFramed(Bytes("a filf" "another file"));  // fails its sum
    return package;
  }

  // An installer whose payload fails its byte sum when `damaged`.
  Process StartInstaller(bool damaged) { return StartInstallerIn(folder_.path(), Package(damaged)); }

  // Waits for the next box, checks it is a start-up question and answers it.
  static void Answer(const Process& p, const std::wstring& text, int button) {
    HWND box = WaitForMessageBox(p.pid());
    const MessageBoxContent content = ReadMessageBox(box);
    EXPECT_EQ(content.text, text);
    EXPECT_EQ(content.caption, L" TAVRO");
    EXPECT_EQ(content.buttons, (std::vector<int>{IDYES, IDNO}));
    AnswerMessageBox(box, button);
  }

  // The close question of an open wizard, answered Yes: the program ends.
  static void CloseWizard(Process& p, HWND main) {
    RequestClose(main);
    const Box box = WaitForBox(p.pid());
    EXPECT_EQ(CloseQuestionMismatches(box), "");
    AnswerMessageBox(box.window, IDYES);
    EXPECT_EQ(p.WaitForExit(), 0u);
  }

  ScratchFolder folder_{L"prompts"};
};

TEST_F(StartupPromptsTest, ReinstallAnsweredNoEndsBeforeThePackageIsRead) {
  // The package is damaged too: had it been loaded and checked, its own
  // question would come next.
  MarkInstalled();
  Process p = StartInstaller(/*damaged=*/true);
  HWND box = WaitForMessageBox(p.pid());
  EXPECT_EQ(ReadMessageBox(box).text, kReinstallPrompt);
  const AfterAnswer after = AnswerAndWatchTheEnd(p, box, IDNO);
  ASSERT_TRUE(after.ended);
  EXPECT_EQ(after.exitCode, 0u);
  EXPECT_FALSE(after.windowShown);
  EXPECT_FALSE(after.anotherBox);
}

TEST_F(StartupPromptsTest, ReinstallAnsweredYesGoesOnToPageZero) {
  MarkInstalled();
  Process p = StartInstaller(/*damaged=*/false);
  Answer(p, kReinstallPrompt, IDYES);
  HWND main = WaitForTopLevelWindow(p.pid(), kWizardWindowClass);
  WaitForPage(main, 0);
  EXPECT_EQ(Text(Control(main, "NameLb")), L"TAVRO-X");
}

TEST_F(StartupPromptsTest, DamagedPackageAnsweredNoEnds) {
  Process p = StartInstaller(/*damaged=*/true);
  HWND box = WaitForMessageBox(p.pid());
  EXPECT_EQ(ReadMessageBox(box).text, kDamagedPrompt);
  const AfterAnswer after = AnswerAndWatchTheEnd(p, box, IDNO);
  ASSERT_TRUE(after.ended);
  EXPECT_EQ(after.exitCode, 0u);
  EXPECT_FALSE(after.windowShown);
  EXPECT_FALSE(after.anotherBox);
}

TEST_F(StartupPromptsTest, DamagedPackageAnsweredYesOpensTheWizard) {
  Process p = StartInstaller(/*damaged=*/true);
  Answer(p, kDamagedPrompt, IDYES);
  HWND main = WaitForTopLevelWindow(p.pid(), kWizardWindowClass);
  WaitForPage(main, 0);
  CloseWizard(p, main);
}

// A start-up that an error ends: the default error report comes before the
// window, and no question follows it; the window then opens on page 0 as
// start-up left it (the licence link still blue, no drop shadow), and the
// ready page refuses to install, repeating the report.
TEST_F(StartupPromptsTest, StartUpErrorIsReportedAndInstallingStaysBlocked) {
  const setup::PackageResources good = Package(/*damaged=*/false);
  std::vector<uint8_t> brokenPack = good.setupPack;
  std::fill(brokenPack.begin() + 4, brokenPack.end(), 0x5A);  // the size field, then no zlib stream

  const struct {
    const char* name;
    std::function<void(const std::wstring& folder)> plant;  // beside the installer
    std::vector<setup::NamedResource> resources;
    std::wstring reportHas;
    std::wstring caption;  // the application title when the error came
    std::wstring product;  // on page 0
  } cases[] = {
      {"tmp_cx_cannot_be_created",
       [](const std::wstring& folder) { CreateDirectoryW((folder + L"\\tmp.cx").c_str(), nullptr); }, Resources(good),
       folder_.path() + L"\\tmp.cx", kExecutableTitle, L""},
      {"setupini_missing", nullptr, {{"SETUPPACK", good.setupPack}}, L"SETUPINI", kExecutableTitle, L""},
      {"setuppack_missing", nullptr, {{"SETUPINI", good.setupIni}}, L"SETUPPACK", kProductTitle, L"TAVRO-X"},
      {"setuppack_damaged", nullptr, {{"SETUPINI", good.setupIni}, {"SETUPPACK", brokenPack}},
       L"Decompression error", kProductTitle, L"TAVRO-X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring name = win::WideFromUtf8(c.name);
    ForgetInstallation();
    RemoveAny(folder_.path() + L"\\tmp.cx");
    RemoveAny(folder_.path() + L"\\target");
    if (c.plant) c.plant(folder_.path());
    Process p = StartInstallerWith(folder_.path(), c.resources);

    const Box report = WaitForBox(p.pid());
    EXPECT_EQ(FindTopLevelWindow(p.pid(), kWizardWindowClass), nullptr) << "the window shows before the report";
    EXPECT_NE(report.content.text.find(c.reportHas), std::wstring::npos) << Quote(report.content.text);
    EXPECT_EQ(report.content.caption, c.caption);
    EXPECT_EQ(report.content.buttons, std::vector<int>{IDOK});
    EXPECT_TRUE(ShowsErrorIcon(report.window, ArtifactPath(name + L"_report.png")));
    AnswerMessageBox(report.window, IDOK);

    // No question after the report: WaitForPage fails at once on a box.
    HWND main = WaitForTopLevelWindow(p.pid(), kWizardWindowClass);
    WaitForPage(main, 0);
    EXPECT_EQ(Text(Control(main, "NameLb")), c.product);
    EXPECT_EQ(FindTopLevelWindow(p.pid(), L"TFormShadow"), nullptr) << "a drop shadow";

    Click(Control(main, "suiButton2"));
    WaitForPage(main, 1);
    const LinkColours link = LinkColoursOf(Control(main, "suiURLLabel1"), ArtifactPath(name + L"_link.png"));
    EXPECT_GT(link.blue, 0);
    EXPECT_EQ(link.gray, 0);
    Click(Control(main, "suiButton4"));
    WaitForPage(main, 2);
    SetText(Control(main, "FolderEd"), folder_.path() + L"\\target");
    Click(Control(main, "suiButton2"));
    WaitForPage(main, 3);
    Click(Control(main, "suiButton2"));
    const Box again = WaitForBox(p.pid());
    EXPECT_EQ(again.content.text, report.content.text);
    AnswerMessageBox(again.window, IDOK);
    EXPECT_EQ(ShownPage(main), 3);
    EXPECT_TRUE(IsShown(Control(main, "suiButton2")));
    EXPECT_TRUE(IsEnabled(Control(main, "suiButton3")));
    EXPECT_FALSE(Exists(folder_.path() + L"\\target\\G_ls.cx"));
    CloseWizard(p, main);
  }
}

// "tmp.cx" lies beside the installer, whatever the working folder, and
// directly in a drive's root for an installer there. A folder named
// "tmp.cx" where the file would go makes start-up report that path.
TEST_F(StartupPromptsTest, TmpCxIsWrittenBesideTheInstaller) {
  ASSERT_TRUE(IsFolder(L"D:\\")) << "the test runs with a drive D:";
  ScratchFolder working(L"working");
  const std::wstring inFolder = folder_.path() + L"\\";
  const std::wstring root = L"D:\\";
  const struct {
    const char* name;
    std::wstring installerFolder;  // ends in a backslash
    std::wstring blocked;          // a folder where "tmp.cx" would go, or nothing
    bool reported;
  } cases[] = {
      {"in a folder, started elsewhere", inFolder, {}, false},
      {"blocked beside the installer", inFolder, inFolder, true},
      {"blocked in the working folder only", inFolder, working.path() + L"\\", false},
      {"in a drive's root", root, {}, false},
      {"blocked in a drive's root", root, root, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetInstallation();
    for (const std::wstring& folder : {inFolder, root, working.path() + L"\\"}) RemoveAny(folder + L"tmp.cx");
    if (!c.blocked.empty()) {
      ASSERT_TRUE(CreateDirectoryW((c.blocked + L"tmp.cx").c_str(), nullptr));
    }
    const std::wstring installer = c.installerFolder + L"setup.exe";
    WriteInstaller(installer, Package(/*damaged=*/false));
    Process p = Process::Start(installer, {}, working.path());

    if (c.reported) {
      const Box report = WaitForBox(p.pid());
      EXPECT_NE(report.content.text.find(L"\"" + c.installerFolder + L"tmp.cx\""), std::wstring::npos)
          << Quote(report.content.text);
      AnswerMessageBox(report.window, IDOK);
    }
    HWND main = WaitForTopLevelWindow(p.pid(), kWizardWindowClass);
    WaitForPage(main, 0);
    EXPECT_EQ(Text(Control(main, "NameLb")), c.reported ? L"" : L"TAVRO-X");
    CloseWizard(p, main);
    for (const std::wstring& folder : {inFolder, root, working.path() + L"\\"}) {
      EXPECT_EQ(Exists(folder + L"tmp.cx"), folder == c.blocked) << win::Utf8FromWide(folder);
    }
    if (!c.blocked.empty()) RemoveAny(c.blocked + L"tmp.cx");
    DeleteFileW(installer.c_str());
  }
}

// The stub with one of its pictures damaged in place: the window cannot be
// built. The default error report says why, with the executable's name as
// its caption (start-up never ran), and the program ends with a failure
// status once it is answered, without ever showing the window.
TEST_F(StartupPromptsTest, WindowThatCannotBeBuiltIsReportedAndEndsTheProgram) {
  const struct {
    const char* name;
    int id;
    const wchar_t* type;
    std::wstring report;  // the report begins with this
  } cases[] = {
      {"licence_picture", IDR_LICENCE_JPEG, MAKEINTRESOURCEW(10) /* RT_RCDATA */, L"cannot decode a JPEG picture"},
      {"finished_picture", IDB_FINISHED, MAKEINTRESOURCEW(2) /* RT_BITMAP */, L"missing bitmap resource 102"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This program carries the same pictures as the stub: find the
    // picture's bytes in the stub and spoil its first four.
    HRSRC info = FindResourceW(nullptr, MAKEINTRESOURCEW(c.id), c.type);
    ASSERT_NE(info, nullptr);
    const char* picture = static_cast<const char*>(LockResource(LoadResource(nullptr, info)));
    const std::string bytes(picture, SizeofResource(nullptr, info));
    std::string stub = ReadFileBytes(StubPath());
    const size_t at = stub.find(bytes);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(stub.find(bytes, at + 1), std::string::npos);
    stub.replace(at, 4, "\0\0\0\0", 4);

    Process p = StartInstallerWith(folder_.path(), Resources(Package(/*damaged=*/false)), stub);
    const Box report = WaitForBox(p.pid());
    EXPECT_TRUE(AllTopLevelWindows(p.pid(), kWizardWindowClass).empty()) << "the half-built window is still there";
    EXPECT_EQ(report.content.text.rfind(c.report, 0), 0u) << Quote(report.content.text);
    EXPECT_EQ(report.content.caption, kExecutableTitle);
    EXPECT_EQ(report.content.buttons, std::vector<int>{IDOK});
    EXPECT_TRUE(ShowsErrorIcon(report.window, ArtifactPath(win::WideFromUtf8(c.name) + L"_report.png")));
    AnswerMessageBox(report.window, IDOK);
    EXPECT_NE(p.WaitForExit(), 0u);
    EXPECT_TRUE(AllTopLevelWindows(p.pid(), kWizardWindowClass).empty());
    EXPECT_FALSE(Exists(folder_.path() + L"\\tmp.cx"));
  }
}

}  // namespace
