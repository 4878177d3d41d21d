/*
 * PageControl is an own-class container whose pages are TTabSheet children, each filling its whole
 * client area. Only the active page is visible. AddPage shows and activates the first page only.
 * SetActivePage swaps visibility and, when the control is on screen, runs the new page's OnShow
 * through ParentShown. It also moves the focus when the focus was inside the page being hidden.
 */
#include "ui/page_control.h"

#include <stdexcept>

namespace ui {

void Page::ParentShown() {
  // OnShow runs before the page's descendants hear that their form is shown.
  if (OnShow) OnShow();
  Control::ParentShown();
}

void PageControl::Create(Control& parent, int id, const Rect& r) {
  RegisterOwnClass(L"TPageControl");
  CreateHandle(&parent, {.className = L"TPageControl",
                         .ownClass = true,
                         .style = WS_VISIBLE | WS_CLIPCHILDREN,
                         .rect = r,
                         .id = id});
}

void PageControl::AddPage(Page& page, int id, std::string_view tabCaption, const Font& font) {
  RegisterOwnClass(L"TTabSheet");
  // A page takes the control's size at the time it is added.
  const Rect whole{0, 0, Width(), Height()};
  // The font is set before CreateHandle, so the page's window has it from the start.
  page.SetFont(font);
  const bool first = pages_.empty();
  page.CreateHandle(this, {.className = L"TTabSheet",
                           .ownClass = true,
                           .style = static_cast<DWORD>(WS_CLIPCHILDREN | (first ? WS_VISIBLE : 0)),
                           .rect = whole,
                           .id = id,
                           .text = tabCaption});
  pages_.push_back(&page);
  if (first) active_ = 0;
}

void PageControl::SetActivePage(int index) {
  if (index < 0 || index >= PageCount()) throw std::out_of_range("ui: no such page");
  if (index == active_) return;
  Page* old = active_ >= 0 ? pages_[static_cast<size_t>(active_)] : nullptr;
  Page* now = pages_[static_cast<size_t>(index)];
  // This is tested before Hide, while the focus can still be inside the old page.
  const bool focusWasOnOld = old && IsChild(old->Handle(), GetFocus());
  if (old) old->Hide();
  now->Show();
  active_ = index;
  // A hidden control skips this step. Form::SetVisible runs ParentShown for every visible
  // descendant when the form appears.
  if (IsWindowVisible(Handle())) now->ParentShown();
  if (focusWasOnOld) {
    // The focus went with the old page: to the first control of the window.
    const Control* root = this;
    while (root->Parent()) root = root->Parent();
    SelectFirstControl(*root);
  }
}

}  // namespace ui
