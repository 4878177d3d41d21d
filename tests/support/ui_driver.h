#pragma once
// A small UI driver for the end-to-end tests: finds a program's windows
// and controls, reads what they show, presses buttons and answers
// message boxes, much as a user would. The program runs in its own process
// (started with Process, process.h); everything here works across the
// process boundary.
//
// Waiting is always for a condition, polled, with a generous bound; a bound
// that passes throws setup::Error naming what did not come.
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"

namespace testing_support {

// Waits until the window's text (Text below) is `text`; the error names
// the text last read.
void WaitForText(HWND window, std::wstring_view text, Millis timeout = kStepTimeout);
// Waits until the window is destroyed.
void WaitForWindowGone(HWND window, Millis timeout = kStepTimeout);

// --- Top-level windows ---

DWORD ProcessOfWindow(HWND window);
// The visible top-level windows of process `pid` (0: of every process), top
// of the stacking order first.
std::vector<HWND> TopLevelWindows(DWORD pid);
// The first visible top-level window of `className` of process `pid` (0: of
// any process); nullptr when there is none.
HWND FindTopLevelWindow(DWORD pid, std::wstring_view className);
HWND WaitForTopLevelWindow(DWORD pid, std::wstring_view className, Millis timeout = kWindowTimeout);
// True when the window's thread handles messages within `timeout` (it is in
// its message loop, not busy in a handler).
bool Responds(HWND window, Millis timeout = kMessageTimeout);
// Waits for `process` to end and returns its exit code, looking all the
// while for a window: any visible top-level window of the process, and
// one of the classes `anywhere` of any process (a copy that the program
// started of itself). Throws setup::Error naming the first window seen,
// or when `timeout` passes.
DWORD WaitForExitWithoutWindow(const Process& process, Millis timeout,
                               std::initializer_list<std::wstring_view> anywhere = {});

// --- Controls ---

// The control of window ID `id` anywhere below `root`; nullptr when none.
HWND FindControl(HWND root, int id);
// The window ID of a control name of wizard/control_ids.h; throws setup::Error
// when the name is unknown.
int ControlId(std::string_view name);
// The control named `name` below `root`; throws setup::Error when the name
// is unknown or no such control exists.
HWND Control(HWND root, std::string_view name);
// The control's name from wizard/control_ids.h, else "#<id>".
std::string ControlName(HWND control);

// The window's text. It is asked with WM_GETTEXT (edit boxes keep their text
// to themselves); when the program does not answer within kMessageTimeout
// (busy in a handler), the text the system keeps for the window is read
// instead (for an edit box, maybe not its current one).
std::wstring Text(HWND window);
std::string TextUtf8(HWND window);
std::string TextGbk(HWND window);  // compares with the GBK literals of the tests
std::wstring ClassName(HWND window);
// The outer rectangle in the client coordinates of the parent (of the
// screen for a top-level window).
RECT RectInParent(HWND window);
// WS_VISIBLE of the window itself.
bool HasVisibleStyle(HWND window);
// Visible as a whole: the window and every parent have WS_VISIBLE.
bool IsShown(HWND window);
bool IsEnabled(HWND window);
// BM_GETCHECK (BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE); nothing when
// the program does not answer.
std::optional<int> CheckState(HWND button);
// PBM_GETPOS; nothing when the program does not answer.
std::optional<int> ProgressPosition(HWND progressBar);

// --- Actions ---

// Why a user could not click the control now (hidden, disabled, its top
// window disabled by a modal box, covered by another window or outside the
// screen); empty when a user could.
std::string WhyNotClickable(HWND control);
// Clicks a control as the user would and returns at once (the handler may
// open a modal box). A BUTTON gets BM_CLICK: it runs its own mouse handling
// (owner-drawn ones too) and sends its parent BN_CLICKED. Any other control
// gets the mouse messages of a click at its centre (WM_LBUTTONDOWN, then
// WM_LBUTTONUP). Throws setup::Error when a user could not click it (see
// WhyNotClickable).
void Click(HWND control);
// Replaces the text of an edit box (WM_SETTEXT).
void SetText(HWND control, std::wstring_view text);
// A close request to a top-level window (WM_CLOSE, posted).
void RequestClose(HWND window);

// --- Keyboard ---
//
// Keys go through the system's input queue (SendInput), as a keyboard's do:
// the system hands them to the control that has the focus in the
// foreground window, and the program's own message loop sees them (its Tab
// handling, the state of Shift). Posting key messages to a control would
// choose the receiver for the program and skip both.

// Makes the top-level `window` the foreground window, which gets the keys.
// Throws setup::Error when it does not become so within `timeout`.
void BringToForeground(HWND window, Millis timeout = kStepTimeout);
// The window that has the keyboard focus in the thread of `window`;
// nullptr when none has.
HWND FocusedWindow(HWND window);
// Presses and releases `virtualKey` (VK_RETURN, VK_TAB ...), with Shift held
// down around it when `shift`. Returns once the input is queued.
void PressKey(WORD virtualKey, bool shift = false);

// --- Message boxes (the system's dialog class) ---

inline constexpr wchar_t kMessageBoxClass[] = L"#32770";

HWND FindMessageBox(DWORD pid);
HWND WaitForMessageBox(DWORD pid, Millis timeout = kStepTimeout);

struct MessageBoxContent {
  std::wstring caption;
  std::wstring text;
  std::vector<int> buttons;  // IDs: IDOK, IDYES, IDNO, ...
};
MessageBoxContent ReadMessageBox(HWND box);
// The system icon the box shows, as its flag: MB_ICONHAND, MB_ICONQUESTION,
// MB_ICONEXCLAMATION or MB_ICONASTERISK; 0 when it shows none. The icon is
// recognised by its pixels: the screen area of the box's icon control
// against each system icon drawn here, in the driver's process, on the
// background around it. (An icon handle cannot be read across processes:
// under Wine it is valid only in the process that loaded it.) Throws
// setup::Error when no system icon appears there within `timeout`.
UINT MessageBoxIcon(HWND box, Millis timeout = kStepTimeout);
// Presses the box's button `buttonId` (IDYES, IDNO, IDOK ...) and returns
// once the box has closed. Throws setup::Error when the box has no such
// button or does not close within `timeout`.
void AnswerMessageBox(HWND box, int buttonId, Millis timeout = kStepTimeout);

// --- Tree views of other programs (the shell's folder browser) ---

// The first window of class `className` anywhere below `root`; nullptr when
// there is none.
HWND FindChildOfClass(HWND root, std::wstring_view className);
// Selects an item of a tree view as a user clicking through it does: from
// the top-level item whose text is path[0], each next item is the child of
// the one before with that text, its parent expanded first; the last one
// is clicked. Throws setup::Error naming the text that did not appear, or
// the item that was not selected, within `timeout`.
void SelectTreeItem(HWND tree, const std::vector<std::wstring>& path, Millis timeout = kStepTimeout);

// --- Snapshot of every control ---

struct ControlInfo {
  HWND window = nullptr;
  int id = 0;
  std::string name;        // from wizard/control_ids.h, else "#<id>"
  std::string parentName;  // likewise; the class name when it is the root
  std::wstring className;
  std::wstring text;
  RECT rect{};             // in the parent's client coordinates
  bool visibleStyle = false;
  bool shown = false;
  bool enabled = false;
};

// Every control below `root`, in the order of the window tree.
std::vector<ControlInfo> Snapshot(HWND root);
// `text` in UTF-8 between double quotes, with line breaks, quotes and
// backslashes escaped: one line of output for a log.
std::string Quote(std::wstring_view text);

// A table of the snapshot, one control a line, texts in UTF-8.
std::string FormatSnapshot(const std::vector<ControlInfo>& controls);

}  // namespace testing_support
