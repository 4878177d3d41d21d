#include "wizard/copying_page.h"

#include "wizard/main_form.h"

void CopyingPage::SetWorkText(const std::string& text) {
  f_.WorkLb.SetText(text);
  f_.WorkLb.SetWidth(300);
  f_.WorkLb.Repaint();
}

void CopyingPage::ShowFileName(const std::string& text) {
  f_.FNameLb.SetText(text);
  f_.FNameLb.SetWidth(300);
  f_.FNameLb.Repaint();
}

void CopyingPage::HideFileName() {
  f_.FNameLb.Hide();
  f_.FNameLb.Repaint();
}

void CopyingPage::SetProgress(int position) { f_.CopyProgress.SetPosition(position); }

void CopyingPage::ReportFileError(const std::string& text) { f_.ShowFileErrorNotice(text); }
