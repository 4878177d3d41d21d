// Links on the way to a file, against real links in the test prefix (under
// Wine, host symbolic links, which Wine shows as reparse points by name).
#include "win/links.h"

#include <gtest/gtest.h>

#include "tests/support/probes.h"
#include "tests/support/test_paths.h"

namespace {

using testing_support::ScratchFolder;

class LinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::wstring& folder : {real_, real_ + L"\\sub", elsewhere_}) CreateDirectoryW(folder.c_str(), nullptr);
    testing_support::WriteFileBytes(elsewhere_ + L"\\f.txt", "elsewhere");
    testing_support::MakeFolderLink(link_, elsewhere_);
  }

  ScratchFolder scratch_{L"links"};
  const std::wstring& root_ = scratch_.path();
  const std::wstring real_ = root_ + L"\\真的 folder";
  const std::wstring link_ = root_ + L"\\link";
  const std::wstring elsewhere_ = root_ + L"\\elsewhere";
};

TEST_F(LinksTest, ALinkIsSeenByItsNameWhereverItLiesOnTheWay) {
  EXPECT_TRUE(win::IsLink(link_));
  EXPECT_FALSE(win::IsLink(real_));
  EXPECT_FALSE(win::IsLink(root_ + L"\\missing"));

  const struct {
    const char* what;
    std::wstring path;
    bool withLast;
    bool through;
  } cases[] = {
      {"a file in a link", link_ + L"\\f.txt", false, true},
      {"deeper below a link", link_ + L"\\a\\b\\c.txt", false, true},
      {"the link itself, last", link_, true, true},
      {"the link itself, not looked at", link_, false, false},
      {"a real folder", real_ + L"\\sub\\f.txt", true, false},
      {"a missing folder", real_ + L"\\none\\f.txt", true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(win::PassesThroughLink(root_, c.path, c.withLast), c.through) << c.what;
  // The folder the way starts from counts too.
  EXPECT_TRUE(win::PassesThroughLink(link_, link_ + L"\\f.txt", false));
}

TEST_F(LinksTest, AFullPathIsLookedAtFromItsRoot) {
  const struct {
    const char* what;
    std::wstring path;
    bool through;
  } cases[] = {
      {"below a link", link_ + L"\\x\\y", true},
      {"the link", link_, true},
      {"the link with a trailing backslash", link_ + L"\\", true},
      {"forward slashes", L"C:/" + root_.substr(3) + L"/link/x", true},
      {"doubled separators", root_ + L"\\\\link\\x", true},
      {"climbing into it", real_ + L"\\..\\link\\x", true},
      {"a real folder", real_ + L"\\sub\\x", false},
      {"the drive's root", L"C:\\", false},
  };
  for (const auto& c : cases) EXPECT_EQ(win::PathPassesThroughLink(c.path), c.through) << c.what;
}

TEST_F(LinksTest, AHeldWayIsSoundOnlyWithoutALink) {
  EXPECT_TRUE(win::HeldWay(root_, real_ + L"\\sub\\f.txt").sound());
  EXPECT_TRUE(win::HeldWay(root_, real_ + L"\\none\\deeper\\f.txt").sound());  // nothing beyond to act on
  EXPECT_FALSE(win::HeldWay(root_, link_ + L"\\f.txt").sound());
  EXPECT_FALSE(win::HeldWay(link_, link_ + L"\\f.txt").sound());
  EXPECT_TRUE(win::HeldWay(root_, link_).sound());  // the item itself is not on the way
}

// While a way is held, no program can rename a folder on it (and put a
// link in its place); once it goes, it can.
TEST_F(LinksTest, AHeldFolderCannotBeRenamed) {
  const std::wstring moved = root_ + L"\\moved";
  {
    const win::HeldWay way(root_, real_ + L"\\sub\\f.txt");
    ASSERT_TRUE(way.sound());
    EXPECT_FALSE(MoveFileW((real_ + L"\\sub").c_str(), moved.c_str()));
    EXPECT_FALSE(MoveFileW(real_.c_str(), moved.c_str()));
  }
  EXPECT_TRUE(MoveFileW(real_.c_str(), moved.c_str()));
}

}  // namespace
