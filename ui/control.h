#pragma once
// The base of every control: one real window (a child window, or a
// top-level one for forms) bound to one C++ object.
//
// Two kinds of windows:
//  - our own classes ("TPanel", "TTabSheet", "TMainForm", ...), bound to
//    the object in WM_NCCREATE through lpCreateParams;
//  - the system's classes (STATIC, BUTTON, EDIT, the progress bar), bound
//    by subclassing them right after creation.
// Containers (our own classes) reflect the notifications of their children
// (WM_COMMAND, WM_DRAWITEM, WM_CTLCOLOR*) back to the child object, so a
// button handles its own click and a label picks its own colours.
//
// A control knows only what it is given: its parent, or for a form the
// window that owns it and the error report. Every window procedure runs the
// object's handlers inside the callback guard (win/callback_guard.h): an
// exception that escapes a handler goes to the error report the control
// took from its parent (a form's is given to it) and never unwinds through
// the system's frames.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/font.h"
#include "win/callback_guard.h"

namespace ui {

// A place in the parent's client area, in pixels.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// Whether the user can see any part of a visible child window: false when it
// lies wholly outside its parent's client area, or a visible sibling above
// it covers it wholly. A control the user cannot see takes no keyboard focus,
// so the keyboard never presses what the mouse cannot reach.
bool CanBeSeen(HWND window);

class Control;

// The focus order below `root`: its controls in creation order, depth
// first, that are tab stops, visible, enabled and not out of sight
// (CanBeSeen). SelectNextControl moves the focus to the next (or previous)
// one, round the end, and SelectFirstControl to the first; each returns
// false when no control can take it.
std::vector<HWND> FocusOrder(const Control& root);
bool SelectNextControl(const Control& root, bool backwards);
bool SelectFirstControl(const Control& root);

class Control {
 public:
  Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  // Destroys the window if it still exists.
  virtual ~Control();

  // The window; null before creation and after destruction.
  HWND Handle() const { return hwnd_; }
  Control* Parent() const { return parent_; }
  // The controls created with this one as their parent, in creation order.
  const std::vector<Control*>& Children() const { return children_; }

  // The window text, GBK.
  void SetText(std::string_view gbk);
  std::string Text() const;

  // Visibility of the control itself (its own WS_VISIBLE flag): a control on
  // a hidden page stays "visible" although nothing of it can be seen. A tab
  // stop shown over the control that has the focus takes the focus.
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  virtual void SetVisible(bool visible);
  bool Visible() const;

  void Enable(bool enabled = true);
  bool Enabled() const;

  // Position and size relative to the parent's client area.
  Rect Bounds() const;
  void SetBounds(const Rect& r);
  int Left() const { return Bounds().left; }
  int Top() const { return Bounds().top; }
  int Width() const { return Bounds().width; }
  int Height() const { return Bounds().height; }
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);

  // Paints the control and its children now, before returning.
  void Repaint();

  // Runs the click handler at once, on this thread, as a user's click does.
  virtual void Click();
  std::function<void()> OnClick;

  // The control's own font; without one it uses its parent's (the form's
  // default at the top). Set it before creation to have it from the start.
  void SetFont(const Font& font);
  const Font& EffectiveFont() const;

  // The colour behind the control's content. Containers paint their own;
  // other controls show their parent's, so they look transparent on it.
  virtual COLORREF BackgroundColor() const;

  // Whether the mouse is on the control (for controls that track it).
  bool Hover() const { return hover_; }

 protected:
  struct CreateParams {
    const wchar_t* className = nullptr;
    bool ownClass = false;  // one of this layer's classes (see RegisterOwnClass)
    DWORD style = 0;
    DWORD exStyle = 0;
    Rect rect;
    int id = 0;
    std::string_view text;  // GBK
    // Forms only (no parent): the window that owns theirs, and where errors
    // that escape the handlers of the form and its controls go. A child
    // takes its parent's error report.
    HWND owner = nullptr;
    win::ErrorReport report;
  };
  // Creates the window as a child of `parent`, above the siblings created
  // before it (later controls lie above earlier ones), with the effective
  // font. Forms pass no parent: theirs is a top-level window owned by
  // `owner`. Throws setup::Error when the system refuses.
  void CreateHandle(Control* parent, const CreateParams& params);
  // Where errors that escape this control's handlers go.
  const win::ErrorReport& ErrorReport() const { return report_; }

  // Behaviours a derived control takes on, each handled here once:
  // Enter clicks the control while it has the focus;
  void ClickOnEnter() { clickOnEnter_ = true; }
  // the mouse pointer over the control is a hand;
  void UseHandCursor(bool on = true) { handCursor_ = on; }
  // Hover() follows the mouse coming onto the control and leaving it, and
  // HoverChanged runs at each change.
  void TrackHover() { tracksHover_ = true; }
  virtual void HoverChanged() {}

  // Registers one of this layer's window classes once per process.
  static void RegisterOwnClass(const wchar_t* name, UINT classStyle = 0);

  // The control's message handling; the default handles the behaviours
  // taken on above and the container's part (see ContainerMessage), and
  // passes everything else on.
  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
  // What the window's class does with a message.
  LRESULT DefaultProc(UINT msg, WPARAM wp, LPARAM lp);
  // A notification that the parent reflected back to this control. Returns
  // true when handled, with the message's result in `result`. The default
  // colours the control (text in the font's colour on BackgroundColor()) and
  // turns a click notification into Click().
  virtual bool OnReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  // Hooks for derived controls.
  virtual void TextChanged() {}
  virtual void FontChanged() {}
  // Paints an own-class window (WM_PAINT); the background is already there.
  virtual void Paint(HDC) {}
  // The form that holds this control became visible; runs for every visible
  // descendant (pages run their OnShow there).
  virtual void ParentShown();
  // The text colour for WM_CTLCOLOR*: the effective font's colour.
  virtual COLORREF TextColor() const { return EffectiveFont().color; }

 private:
  static LRESULT CALLBACK OwnClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // Runs WndProc inside the exception guard.
  LRESULT GuardedWndProc(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT ContainerMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled);
  void Unbind();

  HWND hwnd_ = nullptr;
  bool ownClass_ = false;
  WNDPROC baseProc_ = nullptr;  // a system class's procedure, below ours
  Control* parent_ = nullptr;
  std::vector<Control*> children_;
  std::optional<Font> font_;
  win::ErrorReport report_;
  bool clickOnEnter_ = false;
  bool handCursor_ = false;
  bool tracksHover_ = false;
  bool hover_ = false;
};

}  // namespace ui
