#include "ui_driver.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>

#include "base/error.h"
#include "screenshot.h"
#include "win/system_error.h"
#include "win/text.h"
#include "wizard/control_ids.h"

namespace testing_support {
namespace {

// The static control that holds a system message box's text.
constexpr int kMessageBoxTextId = 0xFFFF;

// How long a snapshot waits for the program to answer before it reads the
// texts the system keeps instead.
constexpr Millis kSnapshotPingTimeout = 1000;

// Sends a message and waits at most kMessageTimeout for the answer;
// nothing when the program did not answer in time. (Not SMTO_ABORTIFHUNG: a
// program busy for over 5 s in one handler counts as hung, and its answer
// right after the handler is the one wanted.)
std::optional<LRESULT> SendBounded(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kMessageTimeout, &result)) {
    return std::nullopt;
  }
  return static_cast<LRESULT>(result);
}

// The text the system keeps for the window; asks the program nothing.
std::wstring KeptText(HWND window) {
  std::wstring text(256, L'\0');
  for (;;) {
    const int n = InternalGetWindowText(window, text.data(), static_cast<int>(text.size()));
    if (n < static_cast<int>(text.size()) - 1) {
      text.resize(static_cast<size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// WM_GETTEXT; nothing when the program does not answer.
std::optional<std::wstring> AskedText(HWND window) {
  const std::optional<LRESULT> length = SendBounded(window, WM_GETTEXTLENGTH);
  if (!length) return std::nullopt;
  std::wstring text(static_cast<size_t>(*length) + 1, L'\0');
  const std::optional<LRESULT> n =
      SendBounded(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  if (!n) return std::nullopt;
  text.resize(static_cast<size_t>(*n));
  return text;
}

std::wstring TextOf(HWND window, bool ask) {
  if (ask) {
    if (std::optional<std::wstring> text = AskedText(window)) return *std::move(text);
  }
  return KeptText(window);
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  try {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
  } catch (...) {
    return FALSE;  // out of memory: no exception may cross the system's frames
  }
}

bool IsChildWindow(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0; }

// A control by its name, a top-level window by its class.
std::string Describe(HWND window) {
  if (IsChildWindow(window)) return ControlName(window);
  return "the window of class " + win::Utf8FromWide(ClassName(window));
}

std::vector<HWND> ChildrenOf(HWND root) {
  std::vector<HWND> children;
  EnumChildWindows(root, CollectWindow, reinterpret_cast<LPARAM>(&children));
  return children;
}

}  // namespace

std::string Quote(std::wstring_view text) {
  std::string out = "\"";
  for (const char c : win::Utf8FromWide(text)) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void WaitForText(HWND window, std::wstring_view text, Millis timeout) {
  std::wstring last;
  if (!PollUntil([&] { return (last = Text(window)) == text; }, timeout)) {
    throw setup::Error("timed out after " + Duration(timeout) + " waiting for " + Describe(window) + " to read " +
                       Quote(text) + "; it reads " + Quote(last));
  }
}

void WaitForWindowGone(HWND window, Millis timeout) {
  WaitUntil([&] { return !IsWindow(window); }, timeout, Describe(window) + " to close");
}

// --- Top-level windows ---

DWORD ProcessOfWindow(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

std::vector<HWND> TopLevelWindows(DWORD pid) {
  std::vector<HWND> all;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
  std::vector<HWND> found;
  for (HWND window : all) {
    if (IsWindowVisible(window) && (pid == 0 || ProcessOfWindow(window) == pid)) found.push_back(window);
  }
  return found;
}

HWND FindTopLevelWindow(DWORD pid, std::wstring_view className) {
  for (HWND window : TopLevelWindows(pid)) {
    if (ClassName(window) == className) return window;
  }
  return nullptr;
}

HWND WaitForTopLevelWindow(DWORD pid, std::wstring_view className, Millis timeout) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindTopLevelWindow(pid, className)) != nullptr; }, timeout,
            "a window of class \"" + win::Utf8FromWide(className) + "\"" +
                (pid ? " of process " + std::to_string(pid) : std::string()));
  return found;
}

bool Responds(HWND window, Millis timeout) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeout, &result) != 0;
}

DWORD WaitForExitWithoutWindow(const Process& process, Millis timeout,
                               std::initializer_list<std::wstring_view> anywhere) {
  const auto shown = [&](HWND window) {
    throw setup::Error("process " + std::to_string(process.pid()) + " shows a window " + Quote(ClassName(window)) +
                       " " + Quote(Text(window)));
  };
  WaitUntil(
      [&] {
        for (HWND window : TopLevelWindows(0)) {
          if (ProcessOfWindow(window) == process.pid()) shown(window);
          for (std::wstring_view name : anywhere) {
            if (ClassName(window) == name) shown(window);
          }
        }
        return !process.Running();
      },
      timeout, "process " + std::to_string(process.pid()) + " to end");
  return process.WaitForExit(0);
}

// --- Controls ---

HWND FindControl(HWND root, int id) {
  for (HWND child : ChildrenOf(root)) {
    if (GetDlgCtrlID(child) == id) return child;
  }
  return nullptr;
}

int ControlId(std::string_view name) {
  for (const ctl::Name& n : ctl::kNames) {
    if (name == n.name) return n.id;
  }
  throw setup::Error("unknown control name \"" + std::string(name) + "\"");
}

HWND Control(HWND root, std::string_view name) {
  HWND control = FindControl(root, ControlId(name));
  if (!control) throw setup::Error("the window has no control " + std::string(name));
  return control;
}

std::string ControlName(HWND control) {
  const int id = GetDlgCtrlID(control);
  const char* name = ctl::NameOf(id);
  return name ? name : "#" + std::to_string(id);
}

std::wstring Text(HWND window) { return TextOf(window, true); }
std::string TextUtf8(HWND window) { return win::Utf8FromWide(Text(window)); }
std::string TextGbk(HWND window) { return win::GbkFromWide(Text(window)); }

std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

RECT RectInParent(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  HWND parent = IsChildWindow(window) ? GetParent(window) : nullptr;
  if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool HasVisibleStyle(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0; }
bool IsShown(HWND window) { return IsWindowVisible(window) != FALSE; }
bool IsEnabled(HWND window) { return IsWindowEnabled(window) != FALSE; }

std::optional<int> CheckState(HWND button) {
  const std::optional<LRESULT> state = SendBounded(button, BM_GETCHECK);
  if (!state) return std::nullopt;
  return static_cast<int>(*state);
}

std::optional<int> ProgressPosition(HWND progressBar) {
  const std::optional<LRESULT> position = SendBounded(progressBar, PBM_GETPOS);
  if (!position) return std::nullopt;
  return static_cast<int>(*position);
}

// --- Actions ---

// The deepest visible child of `root` at the screen point `at`, as the
// system finds it among siblings by their Z-order.
HWND DeepestChildAt(HWND root, POINT at) {
  HWND w = root;
  for (;;) {
    POINT local = at;
    ScreenToClient(w, &local);
    HWND child = ChildWindowFromPointEx(w, local, CWP_SKIPINVISIBLE);
    if (!child || child == w) return w;
    w = child;
  }
}

// A window that lets clicks through: the wizard's drop shadow answers every
// hit test with HTTRANSPARENT. (Wine sometimes ranks the shadow above the
// window it follows; the X server, which routes the real clicks, does not.)
bool PassesClicksThrough(HWND w) {
  DWORD_PTR hit = 0;
  return SendMessageTimeoutW(w, WM_NCHITTEST, 0, 0, SMTO_ABORTIFHUNG, 1000, &hit) &&
         static_cast<LRESULT>(hit) == HTTRANSPARENT;
}

std::string WhyNotClickable(HWND control) {
  if (!IsWindow(control)) return "the control is gone";
  const std::string name = ControlName(control);
  if (!IsShown(control)) return name + " is hidden";
  for (HWND w = control; w; w = IsChildWindow(w) ? GetParent(w) : nullptr) {
    if (!IsEnabled(w)) {
      return w == control ? name + " is disabled"
                          : name + " lies in a disabled window (" + Describe(w) + "; is a modal box open?)";
    }
  }
  RECT rect{};
  GetWindowRect(control, &rect);
  const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  HWND hit = WindowFromPoint(centre);
  if (hit && PassesClicksThrough(hit)) hit = DeepestChildAt(GetAncestor(control, GA_ROOT), centre);
  if (hit != control && !IsChild(control, hit)) {
    const std::string at = " at its centre (" + std::to_string(centre.x) + ", " + std::to_string(centre.y) + ")";
    if (!hit) return name + " is not on the screen:" + at + " there is no window";
    return name + " is covered:" + at + " a click reaches " + Describe(hit);
  }
  return {};
}

void Click(HWND control) {
  if (const std::string why = WhyNotClickable(control); !why.empty()) throw setup::Error("cannot click: " + why);
  bool posted = false;
  if (_wcsicmp(ClassName(control).c_str(), L"Button") == 0) {
    posted = PostMessageW(control, BM_CLICK, 0, 0);
  } else {
    // Other controls (a label that takes clicks, a picture button of its
    // own class) get the mouse messages of a click at their centre.
    RECT client{};
    GetClientRect(control, &client);
    const LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
    posted = PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, centre) &&
             PostMessageW(control, WM_LBUTTONUP, 0, centre);
  }
  if (!posted) win::ThrowSystemError("cannot click " + ControlName(control));
}

void SetText(HWND control, std::wstring_view text) {
  const std::wstring copy(text);
  if (!SendBounded(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str()))) {
    throw setup::Error("the program did not take the text for " + ControlName(control));
  }
}

void RequestClose(HWND window) {
  if (!PostMessageW(window, WM_CLOSE, 0, 0)) win::ThrowSystemError("cannot send the close request");
}

// --- Keyboard ---

void BringToForeground(HWND window, Millis timeout) {
  WaitUntil(
      [&] {
        if (GetForegroundWindow() == window) return true;
        SetForegroundWindow(window);
        return false;
      },
      timeout, Describe(window) + " to become the foreground window");
}

HWND FocusedWindow(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

void PressKey(WORD virtualKey, bool shift) {
  std::vector<INPUT> inputs;
  const auto key = [&inputs](WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  if (shift) key(VK_SHIFT, false);
  key(virtualKey, false);
  key(virtualKey, true);
  if (shift) key(VK_SHIFT, true);
  const UINT count = static_cast<UINT>(inputs.size());
  if (SendInput(count, inputs.data(), sizeof(INPUT)) != count) win::ThrowSystemError("cannot send the key");
}

// --- Message boxes ---

HWND FindMessageBox(DWORD pid) { return FindTopLevelWindow(pid, kMessageBoxClass); }

HWND WaitForMessageBox(DWORD pid, Millis timeout) {
  HWND box = nullptr;
  WaitUntil([&] { return (box = FindMessageBox(pid)) != nullptr; }, timeout,
            "a message box of process " + std::to_string(pid));
  return box;
}

MessageBoxContent ReadMessageBox(HWND box) {
  MessageBoxContent content;
  content.caption = KeptText(box);
  if (HWND textControl = GetDlgItem(box, kMessageBoxTextId)) content.text = Text(textControl);
  for (HWND child : ChildrenOf(box)) {
    if (_wcsicmp(ClassName(child).c_str(), L"Button") == 0) content.buttons.push_back(GetDlgCtrlID(child));
  }
  return content;
}

namespace {

// The part of `image` at `left`, `top`, `width` x `height` (inside it).
Image Crop(const Image& image, int left, int top, int width, int height) {
  Image part{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) part.pixels.push_back(image.at(left + x, top + y));
  }
  return part;
}

// `icon` drawn as a static control draws it: stretched to `width` x
// `height` at the top-left corner of a field of `background`.
Image DrawnIcon(HICON icon, int width, int height, Rgb background) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  win::UniqueGdiObject bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  win::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
  if (!bitmap || !dc) win::ThrowSystemError("cannot draw an icon");
  {
    win::SelectGuard select(dc.get(), bitmap.get());
    win::UniqueGdiObject brush(CreateSolidBrush(RGB(background.r, background.g, background.b)));
    const RECT all{0, 0, width, height};
    FillRect(dc.get(), &all, static_cast<HBRUSH>(brush.get()));
    DrawIconEx(dc.get(), 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
  }
  GdiFlush();
  Image image{width, height, {}};
  const auto* p = static_cast<const uint8_t*>(bits);
  for (int i = 0; i < width * height; ++i, p += 4) image.pixels.push_back({p[2], p[1], p[0]});
  return image;
}

// Pixels that differ by more than a little in some colour.
int DifferentPixels(const Image& a, const Image& b) {
  int count = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const Rgb p = a.pixels[i], q = b.pixels[i];
    count += std::abs(p.r - q.r) > 8 || std::abs(p.g - q.g) > 8 || std::abs(p.b - q.b) > 8;
  }
  return count;
}

// The visible static control of a message box that shows an icon.
HWND IconControl(HWND box) {
  for (HWND child : ChildrenOf(box)) {
    if (_wcsicmp(ClassName(child).c_str(), L"Static") == 0 && IsShown(child) &&
        (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      return child;
    }
  }
  return nullptr;
}

}  // namespace

UINT MessageBoxIcon(HWND box, Millis timeout) {
  HWND control = IconControl(box);
  if (!control || SendBounded(control, STM_GETICON).value_or(0) == 0) return 0;
  struct Candidate {
    UINT flag;
    const wchar_t* id;
    const char* name;
  };
  const Candidate candidates[] = {{MB_ICONHAND, IDI_HAND, "hand"},
                                  {MB_ICONQUESTION, IDI_QUESTION, "question"},
                                  {MB_ICONEXCLAMATION, IDI_EXCLAMATION, "exclamation"},
                                  {MB_ICONASTERISK, IDI_ASTERISK, "asterisk"}};
  // The control with a one-pixel rim, which shows the background the icon
  // is drawn on.
  RECT area{};
  GetWindowRect(control, &area);
  InflateRect(&area, 1, 1);
  const int width = area.right - area.left - 2, height = area.bottom - area.top - 2;
  UINT found = 0;
  std::string counts;
  // Until the box has painted, the screen shows something else there.
  const bool recognised = PollUntil(
      [&] {
        const Image shot = CaptureScreen(area);
        const Image icon = Crop(shot, 1, 1, width, height);
        int fewest = width * height / 50 + 1;  // a match differs in at most 2 % of the pixels
        counts.clear();
        for (const Candidate& c : candidates) {
          const Image drawn = DrawnIcon(LoadIconW(nullptr, c.id), width, height, shot.at(0, 0));
          const int different = DifferentPixels(icon, drawn);
          counts += std::string(counts.empty() ? "" : ", ") + c.name + " " + std::to_string(different);
          if (different < fewest) {
            fewest = different;
            found = c.flag;
          }
        }
        return found != 0;
      },
      timeout);
  if (!recognised) {
    throw setup::Error("the message box " + Quote(KeptText(box)) + " shows no system icon (pixels unlike each of " +
                       std::to_string(width) + " x " + std::to_string(height) + ": " + counts + ")");
  }
  return found;
}

void AnswerMessageBox(HWND box, int buttonId, Millis timeout) {
  HWND button = GetDlgItem(box, buttonId);
  if (!button) {
    throw setup::Error("the message box " + Quote(KeptText(box)) + " has no button of ID " + std::to_string(buttonId));
  }
  if (!PostMessageW(button, BM_CLICK, 0, 0)) win::ThrowSystemError("cannot press the message box's button");
  WaitForWindowGone(box, timeout);
}

// --- Tree views ---

HWND FindChildOfClass(HWND root, std::wstring_view className) {
  const std::wstring wanted(className);
  for (HWND child : ChildrenOf(root)) {
    if (_wcsicmp(ClassName(child).c_str(), wanted.c_str()) == 0) return child;
  }
  return nullptr;
}

namespace {

// Memory in another process, for the messages of a control whose argument
// points at memory: the system copies none of it across processes.
class RemoteMemory {
 public:
  RemoteMemory(HWND window, size_t size)
      : process_(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                             ProcessOfWindow(window))) {
    if (!process_) win::ThrowSystemError("cannot open the process of " + Describe(window));
    address_ = static_cast<char*>(VirtualAllocEx(process_.get(), nullptr, size, MEM_COMMIT | MEM_RESERVE,
                                                 PAGE_READWRITE));
    if (!address_) win::ThrowSystemError("cannot allocate memory in the process of " + Describe(window));
  }
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;
  ~RemoteMemory() { VirtualFreeEx(process_.get(), address_, 0, MEM_RELEASE); }

  char* at(size_t offset) const { return address_ + offset; }
  void Write(size_t offset, const void* data, size_t size) const {
    if (!WriteProcessMemory(process_.get(), at(offset), data, size, nullptr)) {
      win::ThrowSystemError("cannot write another process's memory");
    }
  }
  void Read(size_t offset, void* data, size_t size) const {
    if (!ReadProcessMemory(process_.get(), at(offset), data, size, nullptr)) {
      win::ThrowSystemError("cannot read another process's memory");
    }
  }

 private:
  win::UniqueHandle process_;
  char* address_ = nullptr;
};

class RemoteTree {
 public:
  explicit RemoteTree(HWND tree) : tree_(tree), memory_(tree, sizeof(TVITEMW) + kChars * sizeof(wchar_t)) {}

  HTREEITEM Next(UINT relation, HTREEITEM from) const {
    return reinterpret_cast<HTREEITEM>(
        SendBounded(tree_, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(from)).value_or(0));
  }

  std::wstring Text(HTREEITEM item) const {
    TVITEMW request{};
    request.mask = TVIF_TEXT | TVIF_HANDLE;
    request.hItem = item;
    request.pszText = reinterpret_cast<wchar_t*>(memory_.at(sizeof(TVITEMW)));
    request.cchTextMax = kChars;
    memory_.Write(0, &request, sizeof request);
    std::wstring text(kChars, L'\0');
    if (SendBounded(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory_.at(0))).value_or(0)) {
      memory_.Read(sizeof(TVITEMW), text.data(), kChars * sizeof(wchar_t));
    }
    text.resize(wcsnlen(text.c_str(), kChars));
    return text;
  }

  // The rectangle of the item's text in the tree's client area.
  RECT TextRect(HTREEITEM item) const {
    RECT rect{};
    memory_.Write(0, &item, sizeof item);  // the message's input: the item, in the rectangle's place
    if (SendBounded(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(memory_.at(0))).value_or(0)) {
      memory_.Read(0, &rect, sizeof rect);
    }
    return rect;
  }

 private:
  static constexpr int kChars = MAX_PATH;
  HWND tree_;
  RemoteMemory memory_;
};

}  // namespace

void SelectTreeItem(HWND tree, const std::vector<std::wstring>& path, Millis timeout) {
  const RemoteTree remote(tree);
  HTREEITEM parent = nullptr;
  for (const std::wstring& text : path) {
    // Expanding fills the children in, the first time.
    if (parent) SendBounded(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    HTREEITEM found = nullptr;
    std::wstring seen;
    const bool there = PollUntil(
        [&] {
          seen.clear();
          for (HTREEITEM item = parent ? remote.Next(TVGN_CHILD, parent) : remote.Next(TVGN_ROOT, nullptr); item;
               item = remote.Next(TVGN_NEXT, item)) {
            const std::wstring itemText = remote.Text(item);
            if (itemText == text) {
              found = item;
              return true;
            }
            seen += (seen.empty() ? L"" : L", ") + itemText;
          }
          return false;
        },
        timeout);
    if (!there) {
      throw setup::Error("the tree has no item " + Quote(text) + " there; it has " + Quote(seen));
    }
    parent = found;
  }
  // A click on the item's text selects it and gives the tree the focus.
  SendBounded(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(parent));
  const RECT rect = remote.TextRect(parent);
  const LPARAM centre = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  if (!PostMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, centre) || !PostMessageW(tree, WM_LBUTTONUP, 0, centre)) {
    win::ThrowSystemError("cannot click the tree");
  }
  WaitUntil([&] { return remote.Next(TVGN_CARET, nullptr) == parent; }, timeout,
            "the tree to select " + Quote(path.back()));
}

// --- Snapshot ---

std::vector<ControlInfo> Snapshot(HWND root) {
  // A program busy in a handler answers no messages: read the texts the
  // system keeps then, instead of waiting for each control in turn.
  const bool ask = Responds(root, kSnapshotPingTimeout);
  std::vector<ControlInfo> controls;
  for (HWND child : ChildrenOf(root)) {
    ControlInfo info;
    info.window = child;
    info.id = GetDlgCtrlID(child);
    info.name = ControlName(child);
    HWND parent = GetParent(child);
    info.parentName = parent == root ? win::Utf8FromWide(ClassName(root)) : ControlName(parent);
    info.className = ClassName(child);
    info.text = TextOf(child, ask);
    info.rect = RectInParent(child);
    info.visibleStyle = HasVisibleStyle(child);
    info.shown = IsShown(child);
    info.enabled = IsEnabled(child);
    controls.push_back(std::move(info));
  }
  return controls;
}

std::string FormatSnapshot(const std::vector<ControlInfo>& controls) {
  std::string out;
  char line[256];
  std::snprintf(line, sizeof line, "%-16s %-18s %-10s %5s %5s %5s %6s  %-7s %-7s %s\n", "name", "class", "parent",
                "left", "top", "width", "height", "visible", "enabled", "text");
  out += line;
  for (const ControlInfo& c : controls) {
    // "own": the control itself is visible, but a parent (its page) is not.
    const char* visible = c.shown ? "shown" : c.visibleStyle ? "own" : "hidden";
    std::snprintf(line, sizeof line, "%-16s %-18s %-10s %5ld %5ld %5ld %6ld  %-7s %-7s ", c.name.c_str(),
                  win::Utf8FromWide(c.className).c_str(), c.parentName.c_str(), c.rect.left, c.rect.top,
                  c.rect.right - c.rect.left, c.rect.bottom - c.rect.top, visible, c.enabled ? "yes" : "no");
    out += line;
    out += Quote(c.text);
    out += '\n';
  }
  return out;
}

}  // namespace testing_support
