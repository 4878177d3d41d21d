// Folder creation on Wine's real file system, with GBK paths.
#include "shell/folders_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/probes.h"
#include "tests/support/test_paths.h"
#include "win/text.h"

namespace {

using testing_support::IsFolder;
using testing_support::Names;
using testing_support::ScratchFolder;

// Each test gets its own scratch folder. Gbk builds the GBK byte path that the code under test
// takes, and Wide names the same place in UTF-16 so the system's calls and probes can check it.
class CreateFolderChainTest : public ::testing::Test {
 protected:
  // `rest` (GBK) below the scratch folder, joined with a backslash.
  std::string Gbk(const std::string& rest) const { return win::GbkFromWide(scratch_.path()) + "\\" + rest; }
  std::wstring Wide(const std::wstring& rest) const { return scratch_.path() + L"\\" + rest; }

  ScratchFolder scratch_{L"chain"};
};

TEST_F(CreateFolderChainTest, CreatesEveryMissingFolder) {
  EXPECT_TRUE(setup::CreateFolderChain(Gbk("a\\b\\c")));
  EXPECT_TRUE(IsFolder(Wide(L"a\\b\\c")));
  // The trailing backslash leaves an empty last part, which adds no folder; "a" already exists
  // from the first call, so only "d" is made.
  EXPECT_TRUE(setup::CreateFolderChain(Gbk("a\\d\\")));
  EXPECT_TRUE(IsFolder(Wide(L"a\\d")));
}

TEST_F(CreateFolderChainTest, ExistingChainAndEmptyPathAreTrue) {
  ASSERT_TRUE(CreateDirectoryW(Wide(L"x").c_str(), nullptr));
  EXPECT_TRUE(setup::CreateFolderChain(Gbk("x")));
  EXPECT_TRUE(setup::CreateFolderChain(Gbk("x\\")));
  // A bare drive root and an empty path have nothing to create and still count as success.
  EXPECT_TRUE(setup::CreateFolderChain("C:\\"));
  EXPECT_TRUE(setup::CreateFolderChain(""));
  // Only "x" is in the scratch folder, so none of the calls above created anything.
  EXPECT_EQ(Names(scratch_.path()), L"x");
}

TEST_F(CreateFolderChainTest, MissingDriveFailsAtTheRoot) {
  // This makes sure Q: has no root here, so the failure comes from the missing drive and not from
  // the rest of the path.
  ASSERT_EQ(GetDriveTypeW(L"Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  EXPECT_FALSE(setup::CreateFolderChain("Q:\\Product\\bin"));
}

TEST_F(CreateFolderChainTest, FileInTheWayFails) {
  ASSERT_TRUE(CreateDirectoryW(Wide(L"p").c_str(), nullptr));
  testing_support::WriteFileBytes(Wide(L"p\\file"), "x");
  EXPECT_FALSE(setup::CreateFolderChain(Gbk("p\\file")));
  // A file part-way up the chain also stops every folder below it.
  EXPECT_FALSE(setup::CreateFolderChain(Gbk("p\\file\\deeper")));
}

TEST_F(CreateFolderChainTest, FailureKeepsTheFoldersCreatedBeforeIt) {
  // "|" cannot be in a folder name, so creation stops there, and "q" and "r", made before it, stay
  // with "r" left empty.
  EXPECT_FALSE(setup::CreateFolderChain(Gbk("q\\r\\bad|name\\s")));
  EXPECT_TRUE(IsFolder(Wide(L"q\\r")));
  EXPECT_EQ(Names(Wide(L"q\\r")), L"");
}

TEST_F(CreateFolderChainTest, GbkNamesBecomeTheirUnicodeNames) {
  EXPECT_TRUE(setup::CreateFolderChain(Gbk("青岚星\\安装 目录")));
  EXPECT_EQ(Names(scratch_.path()), L"青岚星");
  EXPECT_EQ(Names(Wide(L"青岚星")), L"安装 目录");
  EXPECT_TRUE(setup::FolderExists(Gbk("青岚星\\安装 目录")));
}

TEST_F(CreateFolderChainTest, TrailByteBackslashStillGivesTheFolder) {
  // "抃" is 0x92 0x5C: the chain is split after it as after a backslash,
  // and the folder the path names comes out right.
  EXPECT_TRUE(setup::CreateFolderChain(Gbk("抃\\子")));
  EXPECT_TRUE(IsFolder(Wide(L"抃\\子")));
}

TEST_F(CreateFolderChainTest, FolderExistsIgnoresFiles) {
  testing_support::WriteFileBytes(Wide(L"f"), "x");
  // Only folders count, so a file of that name gives false, as a missing name does.
  EXPECT_FALSE(setup::FolderExists(Gbk("f")));
  EXPECT_FALSE(setup::FolderExists(Gbk("missing")));
  EXPECT_TRUE(setup::FolderExists(win::GbkFromWide(scratch_.path())));
}

}  // namespace
