// A stand-in for the wizard window, to prove the UI driver and the screen
// capture against a program of known behaviour: the same window classes,
// control IDs and kinds of controls as the wizard, six pages walked with
// Next, an Agree button lying over Next, a busy installation page, and the
// system's message boxes for Cancel and the close request.
//
// Exit codes tell a test how the program ended: 2 Cancel answered Yes,
// 3 close request answered Yes, 10 Finish with the check box cleared,
// 11 Finish with it ticked.
#include <windows.h>
#include <commctrl.h>

#include "wizard/control_ids.h"

namespace {

// Colours the screenshot test looks for.
constexpr COLORREF kHeaderBlue = RGB(133, 155, 222);
// Fill of every owner-drawn button, drawn in DrawSkinnedButton.
constexpr COLORREF kButtonFace = RGB(200, 225, 255);

// The main form; every lookup by Item searches beneath it, so it must be set before CreateControls
// runs.
HWND g_main = nullptr;
// Current page from 0 to 5; Next, OnCommand and the close request all choose their behaviour by
// it.
int g_page = 0;
// Created once in wWinMain and used both to erase the header panel and as the background of its
// labels, so it must live as long as the window.
HBRUSH g_headerBrush = nullptr;

// Carries the id sought into the enumeration and the first match out of it.
struct Search {
  int id;
  HWND found;
};

BOOL CALLBACK MatchId(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (GetDlgCtrlID(window) != search->id) return TRUE;
  search->found = window;
  // Returning FALSE stops the enumeration at the first match.
  return FALSE;
}

// Controls lie on panels and pages: looks through the whole tree.
HWND Item(int id) {
  // found stays null when no control has the id, and callers then pass that null on.
  Search search{id, nullptr};
  EnumChildWindows(g_main, MatchId, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void Show(int id, bool visible) { ShowWindow(Item(id), visible ? SW_SHOW : SW_HIDE); }

void ShowPage(int page) {
  // The six sheets take consecutive ids from kSheet0, so for page 2 only kSheet2 is shown.
  for (int i = 0; i < 6; ++i) Show(ctl::kSheet0 + i, i == page);
  g_page = page;
  wchar_t title[16] = L"第0页";
  // Only the digit at index 1 is replaced: page 3 gives "第3页"; this holds for pages 0 to 9.
  title[1] = static_cast<wchar_t>(L'0' + page);
  SetWindowTextW(Item(ctl::kLabel8), title);
  // Back shows on pages 1 to 3 and Next on 0 to 3; Cancel is greyed on the installation page and
  // becomes Finish on the last.
  Show(ctl::kSuiButton1, page >= 1 && page <= 3);
  Show(ctl::kSuiButton2, page <= 3);
  EnableWindow(Item(ctl::kSuiButton3), page != 4);
  if (page == 5) SetWindowTextW(Item(ctl::kSuiButton3), L"完成");
}

// The installation page: busy on the window's own thread, answering no
// messages, as the wizard's engine is; for over 5 s, so that the system
// counts the program as hung meanwhile.
void RunInstallation() {
  ShowPage(4);
  // The loop below pumps no messages, so the page is painted now or not at all.
  RedrawWindow(g_main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // 20 steps of 300 ms take 6 s and move the bar from 5 to 100 in steps of 5.
  for (int step = 1; step <= 20; ++step) {
    Sleep(300);
    SendMessageW(Item(ctl::kCopyProgress), PBM_SETPOS, step * 5, 0);
    SetWindowTextW(Item(ctl::kWorkLb), step < 20 ? L"正在复制文件:" : L"复制完成");
    // Repaints the bar directly, since no message loop runs to do it.
    UpdateWindow(Item(ctl::kCopyProgress));
  }
  ShowPage(5);
}

void Next() {
  // Agree is shown over Next on each step; once it has been moved out of view, showing it again
  // leaves it there.
  Show(ctl::kSuiButton4, true);
  switch (g_page) {
    case 0:
    case 1:
      ShowPage(g_page + 1);
      break;
    case 2: {
      wchar_t folder[260] = {};
      GetWindowTextW(Item(ctl::kFolderEd), folder, 260);
      // An empty folder raises a message box and keeps the wizard on page 2.
      if (!folder[0]) {
        MessageBoxW(g_main, L"  提示：请选择目标文件夹！", L" TAVRO", MB_OK | MB_ICONEXCLAMATION);
        break;
      }
      SetWindowTextW(Item(ctl::kFolderLb), folder);
      ShowPage(3);
      break;
    }
    case 3:
      // Runs inside the click handler, so the window answers nothing until page 5 shows.
      RunInstallation();
      break;
    default:
      break;
  }
}

bool AskToQuit(const wchar_t* caption) {
  // MB_DEFBUTTON2 makes No the default; only Yes returns true.
  return MessageBoxW(g_main, L"安装程序还没有完成。\r\n要退出安装吗？", caption,
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void OnCommand(int id) {
  switch (id) {
    case ctl::kSuiButton1:
      // Back hides Agree and steps back only from pages 1 to 3.
      Show(ctl::kSuiButton4, false);
      if (g_page >= 1 && g_page <= 3) ShowPage(g_page - 1);
      break;
    case ctl::kSuiButton2:
      Next();
      break;
    case ctl::kSuiButton4: {
      HWND agree = Item(ctl::kSuiButton4);
      ShowWindow(agree, SW_HIDE);
      // Moved to y -32, above the client area, so that when Next shows it again it no longer
      // covers Next.
      SetWindowPos(agree, nullptr, 320, -32, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      Next();
      break;
    }
    // A static with SS_NOTIFY reports clicks through WM_COMMAND with STN_CLICKED.
    case ctl::kSuiURLLabel1:  // STN_CLICKED
      SetWindowTextW(Item(ctl::kLabel19), L"已点击");
      break;
    case ctl::kSuiButton3:
      if (g_page == 5) {
        // The quit code becomes msg.wParam, which wWinMain returns: ticked gives 11, cleared gives
        // 10.
        PostQuitMessage(SendMessageW(Item(ctl::kStartProgramCb), BM_GETCHECK, 0, 0) == BST_CHECKED ? 11 : 10);
      } else if (g_page != 4 && AskToQuit(L" TAVRO")) {
        PostQuitMessage(2);
      }
      break;
    default:
      break;
  }
}

// Every button with BS_OWNERDRAW comes here; the text turns grey when disabled, as Cancel is on
// the installation page.
void DrawSkinnedButton(const DRAWITEMSTRUCT& item) {
  HBRUSH face = CreateSolidBrush(kButtonFace);
  FillRect(item.hDC, &item.rcItem, face);
  DeleteObject(face);
  FrameRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  wchar_t text[64] = {};
  GetWindowTextW(item.hwndItem, text, 64);
  RECT r = item.rcItem;
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, (item.itemState & ODS_DISABLED) ? RGB(160, 160, 160) : RGB(0, 0, 0));
  DrawTextW(item.hDC, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Messages that the controls send their parent, answered wherever the
// control lies (on the window, the header panel or a page).
bool HandleControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) OnCommand(LOWORD(wParam));  // STN_CLICKED too: both are 0
      result = 0;
      return true;
    case WM_DRAWITEM:
      DrawSkinnedButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      result = TRUE;
      return true;
    case WM_CTLCOLORSTATIC: {
      HWND control = reinterpret_cast<HWND>(lParam);
      // Only labels on the header panel get white text on blue; any other static keeps the default
      // colours.
      if (GetParent(control) != Item(ctl::kPanel1)) return false;
      SetBkColor(reinterpret_cast<HDC>(wParam), kHeaderBlue);
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      // Returning the brush makes the system paint the label's background with it.
      result = reinterpret_cast<LRESULT>(g_headerBrush);
      return true;
    }
    default:
      return false;
  }
}

// Serves the header panel, the page control and every sheet; only the header erases itself in
// blue, and the rest use the class's window colour.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleControlMessage(message, wParam, lParam, result)) return result;
  if (message == WM_ERASEBKGND && GetDlgCtrlID(window) == ctl::kPanel1) {
    RECT r;
    GetClientRect(window, &r);
    FillRect(reinterpret_cast<HDC>(wParam), &r, g_headerBrush);
    return TRUE;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleControlMessage(message, wParam, lParam, result)) return result;
  if (message == WM_CLOSE) {
    // WM_CLOSE never reaches DefWindowProcW, so the window is not destroyed here; the loop ends
    // through the quit code 3, and on the last page the request is ignored.
    if (g_page != 5 && AskToQuit(L"Confirm")) PostQuitMessage(3);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

struct ControlDef {
  int id;
  // Controls with parent 0 sit directly on the main form.
  int parent;  // 0: the window itself
  const wchar_t* className;
  const wchar_t* text;
  int x, y, width, height;
  DWORD style;
};

// WS_VISIBLE is left out, so Back and Agree start hidden.
constexpr DWORD kButton = BS_OWNERDRAW | WS_TABSTOP;
constexpr DWORD kVisible = WS_VISIBLE;

// Parents come before their children.
constexpr ControlDef kControls[] = {
    {ctl::kPanel1, 0, L"TStandinPanel", L"", 0, 0, 537, 81, kVisible},
    {ctl::kLabel8, ctl::kPanel1, L"STATIC", L"第0页", 16, 16, 200, 17, kVisible},
    {ctl::kLabel12, ctl::kPanel1, L"STATIC", L"Stand-in subtitle", 16, 49, 300, 17, kVisible},
    {ctl::kPageCtl, 0, L"TStandinPanel", L"", 1, 81, 526, 160, kVisible},
    {ctl::kSheet0, ctl::kPageCtl, L"TStandinPanel", L"", 0, 0, 526, 160, kVisible},
    {ctl::kSheet1, ctl::kPageCtl, L"TStandinPanel", L"", 0, 0, 526, 160, 0},
    {ctl::kSheet2, ctl::kPageCtl, L"TStandinPanel", L"", 0, 0, 526, 160, 0},
    {ctl::kSheet3, ctl::kPageCtl, L"TStandinPanel", L"", 0, 0, 526, 160, 0},
    {ctl::kSheet4, ctl::kPageCtl, L"TStandinPanel", L"", 0, 0, 526, 160, 0},
    {ctl::kSheet5, ctl::kPageCtl, L"TStandinPanel", L"", 0, 0, 526, 160, 0},
    {ctl::kNameLb, ctl::kSheet0, L"STATIC", L"UI stand-in", 230, 40, 138, 17, kVisible},
    {ctl::kLabel19, ctl::kSheet1, L"STATIC", L"请阅读", 154, 60, 60, 17, kVisible},
    {ctl::kSuiURLLabel1, ctl::kSheet1, L"STATIC", L"“软件许可协议”", 220, 60, 96, 17, kVisible | SS_NOTIFY},
    {ctl::kFolderEd, ctl::kSheet2, L"EDIT", L"C:\\Standin", 184, 40, 226, 23,
     kVisible | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
    {ctl::kFolderLb, ctl::kSheet3, L"STATIC", L"", 264, 40, 200, 17, kVisible},
    {ctl::kWorkLb, ctl::kSheet4, L"STATIC", L"", 200, 30, 150, 17, kVisible},
    {ctl::kCopyProgress, ctl::kSheet4, PROGRESS_CLASSW, L"", 200, 60, 300, 18, kVisible | PBS_SMOOTH},
    {ctl::kLabel4, ctl::kSheet5, L"STATIC", L"软件安装成功!", 200, 40, 100, 17, kVisible},
    {ctl::kStartProgramCb, ctl::kSheet5, L"BUTTON", L"看看使用教程", 200, 80, 200, 17,
     kVisible | BS_AUTOCHECKBOX | WS_TABSTOP},
    {ctl::kSuiButton1, 0, L"BUTTON", L"上一步", 216, 250, 91, 30, kButton},
    {ctl::kSuiButton2, 0, L"BUTTON", L"下一步", 320, 250, 89, 30, kButton | kVisible},
    {ctl::kSuiButton3, 0, L"BUTTON", L"取消", 424, 250, 91, 30, kButton | kVisible},
    {ctl::kSuiButton4, 0, L"BUTTON", L"同意", 320, 250, 91, 30, kButton},
};

// Relies on kControls listing parents first: Item(c.parent) must find an already created window,
// or the child would get no parent.
void CreateControls(HINSTANCE instance) {
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (const ControlDef& c : kControls) {
    HWND parent = c.parent ? Item(c.parent) : g_main;
    HWND control = CreateWindowExW(0, c.className, c.text, WS_CHILD | WS_CLIPSIBLINGS | c.style, c.x, c.y, c.width,
                                   c.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance,
                                   nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  // Ticked at start, so Finish without touching it exits with 11.
  SendMessageW(Item(ctl::kStartProgramCb), BM_SETCHECK, BST_CHECKED, 0);
  // Agree lies above Next, as in the wizard.
  SetWindowPos(Item(ctl::kSuiButton4), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// One WNDCLASSW is reused for all three classes; TApplication has no background, while TMainForm
// and TStandinPanel share COLOR_WINDOW.
void RegisterClasses(HINSTANCE instance) {
  WNDCLASSW wc{};
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"TApplication";
  RegisterClassW(&wc);
  wc.lpfnWndProc = MainProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"TMainForm";
  RegisterClassW(&wc);
  wc.lpfnWndProc = PanelProc;
  wc.lpszClassName = L"TStandinPanel";
  RegisterClassW(&wc);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The progress class must be registered before kCopyProgress is created.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  g_headerBrush = CreateSolidBrush(kHeaderBlue);
  RegisterClasses(instance);

  // A hidden, zero-sized window that owns the main form.
  HWND app = CreateWindowExW(0, L"TApplication", L"Stand-in", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                             nullptr);
  RECT r{0, 0, 537, 297};
  AdjustWindowRectEx(&r, WS_POPUP, FALSE, 0);
  const int width = r.right - r.left, height = r.bottom - r.top;
  // Centres the window: on a 1024×768 screen a 537×297 window lands at x 243, y 235.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  g_main = CreateWindowExW(0, L"TMainForm", L"Stand-in", WS_POPUP | WS_CLIPCHILDREN, x, y, width, height, app,
                           nullptr, instance, nullptr);
  CreateControls(instance);
  // Called before the form shows so that only Sheet0 is visible and the title reads page 0.
  ShowPage(0);
  ShowWindow(g_main, SW_SHOW);

  MSG msg;
  // GetMessageW returns 0 for WM_QUIT and -1 on error; both end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
