// A vendor's brand as the vendor's users meet it: two products of another
// vendor packed by mksetup (tests/e2e/branded), driven through the
// installer's questions and pages and the uninstaller's pages, every one
// with the vendor's texts and pictures (screenshots in ARTIFACT_DIR); the
// addresses that the licence link and the tutorial open, recorded by a
// stand-in browser; the program the run box starts, and whose child it
// is; the installer's own icon and version information as Windows reads
// them.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probes.h"
#include "tests/support/process.h"
#include "tests/support/screenshot.h"
#include "tests/support/shell_checks.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/wizard_session.h"
#include "uninstall/form_ids.h"

namespace testing_support {
namespace {

constexpr wchar_t kVendorKey[] = L"Software\\绿岭软件";
constexpr wchar_t kUninstallEntries[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kCaption[] = "绿岭加密";
constexpr wchar_t kWideCaption[] = L"绿岭加密";

void ForgetBrandedInstallations() {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kVendorKey);
  for (const wchar_t* folder : {L"LvLing", L"LvLingAlbum"}) {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(kUninstallEntries) + folder).c_str());
  }
}

// The processes whose program is named `name`, with their parents.
struct Listed {
  DWORD pid = 0;
  DWORD parent = 0;
};
std::vector<Listed> ProcessesNamed(const std::wstring& name) {
  std::vector<Listed> found;
  const win::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snapshot.get(), &entry); ok; ok = Process32NextW(snapshot.get(), &entry)) {
    if (CompareStringOrdinal(entry.szExeFile, -1, name.c_str(), -1, TRUE) == CSTR_EQUAL) {
      found.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
    }
  }
  return found;
}

void EndProcesses(const std::vector<Listed>& processes) {
  for (const Listed& p : processes) {
    const win::UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, p.pid));
    if (!process) continue;
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), kStepTimeout);
  }
}

// The pixels of a 24-bit BMP file, rows from the top.
Image BmpPixels(const std::string& bmp) {
  const auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bmp[at]) | static_cast<uint8_t>(bmp[at + 1]) << 8 |
                                 static_cast<uint8_t>(bmp[at + 2]) << 16 | static_cast<uint8_t>(bmp[at + 3]) << 24);
  };
  Image image;
  image.width = static_cast<int>(u32(18));
  image.height = static_cast<int>(u32(22));
  const size_t stride = (static_cast<size_t>(image.width) * 3 + 3) & ~size_t{3};
  for (int y = 0; y < image.height; ++y) {
    const size_t row = u32(10) + stride * static_cast<size_t>(image.height - 1 - y);
    for (int x = 0; x < image.width; ++x) {
      const size_t at = row + 3 * static_cast<size_t>(x);
      image.pixels.push_back({static_cast<uint8_t>(bmp[at + 2]), static_cast<uint8_t>(bmp[at + 1]),
                              static_cast<uint8_t>(bmp[at])});
    }
  }
  return image;
}

// Whether the screen shows `picture` unscaled at the top-left of `control`.
std::string PictureMismatch(HWND control, const Image& picture) {
  RECT area{};
  GetWindowRect(control, &area);
  area.right = area.left + picture.width;
  area.bottom = area.top + picture.height;
  const Image shown = CaptureSettled(area);
  return shown == picture ? "" : "the picture on the screen differs from the vendor's";
}

// The average colour of a square of the screen, for a JPEG whose decoders
// may differ by a step or two.
Rgb AverageAt(HWND control, int x, int y, int size) {
  RECT area{};
  GetWindowRect(control, &area);
  const Image shown = CaptureSettled({area.left + x, area.top + y, area.left + x + size, area.top + y + size});
  unsigned r = 0, g = 0, b = 0;
  for (const Rgb& p : shown.pixels) r += p.r, g += p.g, b += p.b;
  const auto n = static_cast<unsigned>(shown.pixels.size());
  return {static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n), static_cast<uint8_t>(b / n)};
}

// The vendor's finished picture, from the folder of the branded products.
Image VendorFinishedPicture() {
  return BmpPixels(ReadFileBytes(WinPathFromUnix(win::Utf8FromWide(EnvVar(L"BRANDED_DIR"))) + L"\\finished.bmp"));
}

bool Near(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 24; }

// The stand-in browser, registered for web pages and for the web addresses
// that the licence link hands the shell (put back as they were afterwards);
// Records(n) waits for n records and takes them away.
class RecordingBrowser : public StandInBrowser {
 public:
  explicit RecordingBrowser(const std::wstring& folder) : StandInBrowser(folder) {
    Register();
    for (SavedRegValue& opener : addressOpeners_) opener.SetText(Command());
  }

  std::vector<std::wstring> Records(size_t count = 0) const {
    std::vector<std::wstring> records;
    WaitUntil([&] { return (records = StandInBrowser::Records()).size() >= count; }, kStepTimeout,
              "the browser's records");
    RemoveRecords();
    return records;
  }

 private:
  SavedRegValue addressOpeners_[2] = {{HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", nullptr},
                                      {HKEY_CLASSES_ROOT, L"https\\shell\\open\\command", nullptr}};
};

// A window of this process made the desktop's shell window, as Explorer's
// is on Windows (Wine's desktop has none): what the installer starts as the
// desktop's user becomes a child of this process.
class StandInShell {
 public:
  StandInShell() : window_(CreateWindowExW(0, L"STATIC", L"shell", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr)) {
    using SetShellWindowFn = BOOL(WINAPI*)(HWND);
    const auto set = reinterpret_cast<SetShellWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetShellWindow")));
    if (!set || !set(window_.get())) throw setup::Error("cannot make a shell window");
  }

 private:
  win::UniqueWindow window_;
};

class BrandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetBrandedInstallations();
  }
  void TearDown() override { ForgetBrandedInstallations(); }

  // Starts a copy of the installer `variable` names, from a folder of its own.
  Process StartInstaller(const wchar_t* variable) {
    const std::wstring folder = scratch_.path() + L"\\download";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring installer = folder + L"\\setup.exe";
    if (!CopyFileW(ProgramFromEnvironment(variable).c_str(), installer.c_str(), FALSE)) {
      throw setup::Error("cannot copy the installer");
    }
    return Process::Start(installer, {}, folder);
  }

  // Saves a screenshot of a message box.
  static void SaveBoxScreenshot(HWND box, const wchar_t* name) {
    RECT area{};
    GetWindowRect(box, &area);
    SavePng(CaptureSettled(area), ArtifactPath(name));
  }

  ScratchFolder scratch_{L"brand"};
  const std::wstring target_ = scratch_.path() + L"\\绿岭";
  const ShellFolders shell_ = MoveShellFoldersInto(scratch_.path());
};

// Windows' own readers of an executable's resources: the version
// information and the icon that Explorer and the elevation prompt show.
TEST_F(BrandTest, WindowsNamesTheVendorsProductInTheInstallersProperties) {
  const std::wstring installer = ProgramFromEnvironment(L"BRANDED_SETUP");
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(installer.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(installer.c_str(), 0, size, block.data()));
  const auto value = [&](const wchar_t* name) {
    wchar_t* text = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
    return VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length) && text
               ? std::wstring(text)
               : std::wstring(L"(none)");
  };
  EXPECT_EQ(value(L"CompanyName"), L"绿岭软件");
  EXPECT_EQ(value(L"ProductName"), L"绿岭加密");
  EXPECT_EQ(value(L"FileDescription"), L"绿岭加密 安装程序");
  EXPECT_EQ(value(L"ProductVersion"), L"V2.1");
  EXPECT_EQ(value(L"LegalCopyright"), L"版权所有 2024 绿岭软件有限公司");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020001u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);

  // The icon: the vendor's leaf, whose middle is green, where ours is a shield.
  HICON large = nullptr;
  ASSERT_EQ(ExtractIconExW(installer.c_str(), 0, &large, nullptr, 1), 1u);
  const win::UniqueIcon icon(large);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon.get(), &info));
  const win::UniqueGdiObject colour(info.hbmColor), mask(info.hbmMask);
  BITMAP bitmap{};
  ASSERT_TRUE(GetObjectW(colour.get(), sizeof bitmap, &bitmap));
  EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(SM_CXICON));
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, colour.get());
  const COLORREF middle = GetPixel(dc, bitmap.bmWidth / 2, bitmap.bmHeight / 2 + bitmap.bmHeight / 8);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_TRUE(Near({GetRValue(middle), GetGValue(middle), GetBValue(middle)}, {0x2e, 0x7d, 0x32}))
      << std::hex << middle;
}

// Where no desktop shell runs (a service, no one logged on; Wine's desktop
// by default), the run box starts nothing: the installer never starts the
// program with its own elevated rights.
TEST_F(BrandTest, WithoutADesktopShellTheRunBoxStartsNothing) {
  ASSERT_EQ(GetShellWindow(), nullptr);
  Process installer = StartInstaller(L"BRANDED_SETUP");
  const HWND main = WaitForTopLevelWindow(installer.pid(), kWizardWindowClass);
  WalkOptions options;
  options.installFolder = target_;
  EXPECT_EQ(WalkWizard(main, options, std::cerr), 0u);
  EXPECT_TRUE(ProcessesNamed(L"LvLing.exe").empty());
}

// The branded product over an earlier installation, through every page:
// the reinstall question with the versions, the vendor's texts on the
// welcome page, the licence as text and its link, a notice and the quit
// question with the vendor's caption, the finished page's picture, the
// tutorial box and the run box, and on Finish the tutorial's page and the
// program, started as the desktop's user.
TEST_F(BrandTest, EveryPageAndQuestionOfTheInstallerCarriesTheBrand) {
  const std::wstring productKey = std::wstring(kVendorKey) + L"\\LvLing";
  const DWORD installed = 1;
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, productKey.c_str(), L"Setup", REG_DWORD, &installed, sizeof installed);
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, productKey.c_str(), L"Version", REG_SZ, L"V1.0", 5 * sizeof(wchar_t));
  const RecordingBrowser browser(scratch_.path() + L"\\browser");
  const StandInShell shell;

  Process installer = StartInstaller(L"BRANDED_SETUP");
  const Box reinstall = WaitForBox(installer.pid());
  EXPECT_EQ(FlagsMismatches(reinstall, kWideCaption, "绿岭加密 V1.0 已经安装在这台计算机上。\r\n要换成 V2.1 吗？",
                            MB_YESNO | MB_ICONQUESTION),
            "");
  SaveBoxScreenshot(reinstall.window, L"reinstall-question.png");
  AnswerMessageBox(reinstall.window, IDYES);

  const HWND main = WaitForTopLevelWindow(installer.pid(), kWizardWindowClass);
  WaitForPage(main, 0);
  ASSERT_TRUE(Responds(main));
  EXPECT_EQ(TextGbk(Control(main, "Label8")), "绿岭加密安装程序");
  EXPECT_EQ(TextGbk(Control(main, "Label12")), "本安装程序将绿岭加密软件安装到您的计算机上");
  EXPECT_EQ(TextGbk(Control(main, "Label20")), "绿岭软件 出品");
  EXPECT_EQ(TextGbk(Control(main, "Label7")), "版权所有 2024 绿岭软件有限公司");
  EXPECT_EQ(TextGbk(Control(main, "Label1")), "www.lvling.example");
  // The vendor's lines keep the design's right edges; the rule makes room
  // for the longer site line.
  EXPECT_EQ(RectInParent(Control(main, "Label20")).right, 520);
  EXPECT_EQ(RectInParent(Control(main, "Label7")).right, 516);
  EXPECT_GE(RectInParent(Control(main, "Bevel1")).left, RectInParent(Control(main, "Label1")).right + 11);
  SaveProgramScreenshot(main, ArtifactPath(L"page0.png"));

  Click(Control(main, "suiButton2"));
  WaitForPage(main, 1);
  ASSERT_TRUE(Responds(main));
  const HWND licence = Control(main, "LicenseMemo");
  EXPECT_TRUE(IsShown(licence));
  EXPECT_FALSE(IsShown(Control(main, "Image2")));
  EXPECT_EQ(TextGbk(licence).substr(0, 26), "绿岭软件最终用户许可协议\r\n");
  EXPECT_EQ(TextGbk(licence).find('\n', 26), TextGbk(licence).find("\r\n", 26) + 1);  // CR LF throughout
  SaveProgramScreenshot(main, ArtifactPath(L"page1.png"));
  // The link: the licence page on the vendor's site, where the site's
  // address gives it.
  Click(Control(main, "suiURLLabel1"));
  const std::vector<std::wstring> link = browser.Records(1);
  ASSERT_EQ(link.size(), 1u);
  EXPECT_NE(link[0].find(L"https://www.lvling.example/license.asp"), std::wstring::npos) << Quote(link[0]);

  Click(Control(main, "suiButton4"));
  WaitForPage(main, 2);
  ASSERT_TRUE(Responds(main));
  SetText(Control(main, "FolderEd"), L"");
  Click(Control(main, "suiButton2"));
  const Box notice = WaitForBox(installer.pid());
  EXPECT_EQ(FlagsMismatches(notice, kWideCaption, "  提示：请选择目标文件夹！     ", MB_OK | MB_ICONEXCLAMATION), "");
  SaveBoxScreenshot(notice.window, L"folder-notice.png");
  AnswerMessageBox(notice.window, IDOK);
  Click(Control(main, "suiButton3"));
  const Box quit = WaitForBox(installer.pid());
  EXPECT_EQ(FlagsMismatches(quit, kWideCaption, kQuitQuestion, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), "");
  SaveBoxScreenshot(quit.window, L"quit-question.png");
  AnswerMessageBox(quit.window, IDNO);
  SetText(Control(main, "FolderEd"), target_);
  SaveProgramScreenshot(main, ArtifactPath(L"page2.png"));
  Click(Control(main, "suiButton2"));
  WaitForPage(main, 3);
  ASSERT_TRUE(Responds(main));
  SaveProgramScreenshot(main, ArtifactPath(L"page3.png"));
  Click(Control(main, "suiButton2"));
  WaitForPage(main, 5, 300000);
  ASSERT_TRUE(Responds(main));

  EXPECT_EQ(TextGbk(Control(main, "StartProgramCb")), "看看绿岭加密入门指南");
  EXPECT_EQ(CheckState(Control(main, "StartProgramCb")), BST_CHECKED);
  const HWND run = Control(main, "RunProgramCb");
  EXPECT_TRUE(IsShown(run));
  EXPECT_EQ(TextGbk(run), "运行绿岭加密");
  EXPECT_EQ(CheckState(run), BST_CHECKED);
  // Under the run hint, within the page.
  EXPECT_GT(RectInParent(run).top, RectInParent(Control(main, "Label6")).bottom);
  EXPECT_LE(RectInParent(run).bottom, 181);
  EXPECT_EQ(PictureMismatch(Control(main, "Image3"), VendorFinishedPicture()), "");
  SaveProgramScreenshot(main, ArtifactPath(L"page5.png"));

  Click(Control(main, "suiButton3"));
  EXPECT_EQ(installer.WaitForExit(), 0u);
  // The tutorial's address as the vendor gave it.
  EXPECT_EQ(browser.Records(1), std::vector<std::wstring>{L"\"" + browser.exe() + L"\" https://www.lvling.example/guide?from=setup"});
  // The program, a child of the desktop's shell: never of the elevated
  // installer.
  std::vector<Listed> started;
  WaitUntil([&] { return !(started = ProcessesNamed(L"LvLing.exe")).empty(); }, kStepTimeout, "the program to run");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].parent, GetCurrentProcessId());
  EndProcesses(started);
}

// The uninstaller that the branded installer left: its pages with the
// vendor's presenter line and finished picture.
TEST_F(BrandTest, TheUninstallerCarriesTheSameBrand) {
  Process installer = StartInstaller(L"BRANDED_SETUP");
  const HWND main = WaitForTopLevelWindow(installer.pid(), kWizardWindowClass);
  WalkOptions options;
  options.installFolder = target_;
  EXPECT_EQ(WalkWizard(main, options, std::cerr), 0u);

  Process uninstaller = Process::Start(target_ + L"\\uninstall.exe", {}, target_);
  const HWND window = WaitForTopLevelWindow(uninstaller.pid(), L"TUninstallForm");
  ASSERT_TRUE(Responds(window));
  EXPECT_EQ(TextGbk(FindControl(window, uninstall_ctl::kPresenterLb)), "绿岭软件 出品");
  EXPECT_EQ(RectInParent(FindControl(window, uninstall_ctl::kPresenterLb)).right, 520);
  EXPECT_EQ(TextGbk(FindControl(window, uninstall_ctl::kTitleLb)), "卸载绿岭加密");
  SaveProgramScreenshot(window, ArtifactPath(L"uninstall-page1.png"));
  Click(FindControl(window, uninstall_ctl::kUninstallBt));
  WaitUntil([&] { return IsShown(FindControl(window, uninstall_ctl::kDoneSheet)); }, 120000, "the finished page");
  ASSERT_TRUE(Responds(window));
  const HWND picture = FindControl(window, uninstall_ctl::kDoneImage);
  EXPECT_TRUE(IsShown(picture));
  EXPECT_EQ(PictureMismatch(picture, VendorFinishedPicture()), "");
  SaveProgramScreenshot(window, ArtifactPath(L"uninstall-page3.png"));
  Click(FindControl(window, uninstall_ctl::kCancelBt));
  EXPECT_EQ(uninstaller.WaitForExit(), 0u);
}

// The other product: its licence a picture, the words of the link plain
// text that opens nothing, no tutorial box, no run box.
TEST_F(BrandTest, APictureLicenceWithoutLinkTutorialOrRunBox) {
  const RecordingBrowser browser(scratch_.path() + L"\\browser");
  Process installer = StartInstaller(L"BRANDED_PICTURE_SETUP");
  const HWND main = WaitForTopLevelWindow(installer.pid(), kWizardWindowClass);
  WaitForPage(main, 0);
  ASSERT_TRUE(Responds(main));
  EXPECT_EQ(TextGbk(Control(main, "Label8")), "绿岭相册安装程序");
  // What the description does not set is the default.
  EXPECT_EQ(TextGbk(Control(main, "Label20")), "澄宇软件科技荣誉出品");
  Click(Control(main, "suiButton2"));
  WaitForPage(main, 1);
  ASSERT_TRUE(Responds(main));
  const HWND image = Control(main, "Image2");
  EXPECT_TRUE(IsShown(image));
  EXPECT_FALSE(IsShown(Control(main, "LicenseMemo")));
  // The vendor's picture: a pale green corner and a dark green leaf.
  EXPECT_TRUE(Near(AverageAt(image, 2, 2, 6), {0xe6, 0xf4, 0xe7})) << "corner";
  EXPECT_TRUE(Near(AverageAt(image, 50, 45, 6), {0x2e, 0x7d, 0x32})) << "leaf";
  SaveProgramScreenshot(main, ArtifactPath(L"picture-page1.png"));
  Click(Control(main, "suiURLLabel1"));
  EXPECT_TRUE(Responds(main));

  Click(Control(main, "suiButton4"));
  WaitForPage(main, 2);
  SetText(Control(main, "FolderEd"), target_);
  Click(Control(main, "suiButton2"));
  WaitForPage(main, 3);
  Click(Control(main, "suiButton2"));
  WaitForPage(main, 5, 300000);
  ASSERT_TRUE(Responds(main));
  EXPECT_FALSE(IsShown(Control(main, "StartProgramCb")));
  EXPECT_FALSE(IsShown(Control(main, "RunProgramCb")));
  SaveProgramScreenshot(main, ArtifactPath(L"picture-page5.png"));
  Click(Control(main, "suiButton3"));
  EXPECT_EQ(installer.WaitForExit(), 0u);
  EXPECT_TRUE(browser.Records().empty()) << "a page was opened";
}

}  // namespace
}  // namespace testing_support
