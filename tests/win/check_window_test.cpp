// The window of the package's check: it stays away while the check is
// young, then shows the text with the percentage and the bar, and goes when
// the check ends or its owner goes. A screenshot of it lands in the
// artifact folder when one is given.
#include "wizard/check_window.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screenshot.h"
#include "tests/support/test_paths.h"
#include "ui/application.h"
#include "win/text.h"

namespace {

// The text line of the window (the control of ID 1).
std::string TextLine(HWND window) {
  wchar_t text[128] = {};
  GetWindowTextW(GetDlgItem(window, 1), text, 128);
  return win::GbkFromWide(text);
}

class CheckWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { app_.Initialize(); }
  ui::Application app_;
};

TEST_F(CheckWindowTest, AShortCheckShowsNothing) {
  setup::CheckWindow check(app_, 60000);
  for (uint64_t done = 0; done <= 100; done += 10) {
    check.Progress(done, 100);
    EXPECT_EQ(check.Handle(), nullptr) << done;
  }
}

TEST_F(CheckWindowTest, ALongCheckShowsItsProgressAndGoesAtTheEnd) {
  setup::CheckWindow check(app_, 0);
  check.Progress(0, 1000);
  check.Progress(370, 1000);
  HWND window = check.Handle();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(TextLine(window), std::string(setup::kCheckText) + " 37%");
  if (const std::wstring folder = testing_support::EnvVar(L"ARTIFACT_DIR"); !folder.empty()) {
    CreateDirectoryW(folder.c_str(), nullptr);
    RECT area{};
    GetWindowRect(window, &area);
    testing_support::SavePng(testing_support::CaptureSettled(area), folder + L"\\check_window.png");
  }
  check.Progress(1000, 1000);
  EXPECT_EQ(check.Handle(), nullptr);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(CheckWindowTest, ACheckThatEndsEarlyTakesItsWindowAlong) {
  HWND window = nullptr;
  {
    setup::CheckWindow check(app_, 0);
    check.Progress(0, 10);
    check.Progress(5, 10);
    window = check.Handle();
    ASSERT_NE(window, nullptr);
  }
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
