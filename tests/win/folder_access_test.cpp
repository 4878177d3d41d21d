// The access lists as the system takes them: the system's own SDDL reader
// accepts ours and reads them as ours does, and the calls that give a
// folder its list succeed. (Wine keeps no list on a folder: what it reads
// back is its own default, so what a list enforces is Windows' to show.)
#include "shell/folder_access_win.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include "shell/folder_access.h"
#include "shell/folders_win.h"
#include "tests/support/test_paths.h"
#include "win/files.h"
#include "win/text.h"

namespace {

using testing_support::ScratchFolder;

// The system's text of a descriptor made from `sddl`.
std::string SystemsText(const char* sddl) {
  setup::SecurityDescriptor descriptor(sddl);
  wchar_t* text = nullptr;
  EXPECT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.attributes()->lpSecurityDescriptor,
                                                                   SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                                   nullptr));
  const std::string result = text ? win::Utf8FromWide(text) : "";
  LocalFree(text);
  return result;
}

TEST(FolderAccess, TheSystemReadsOurListsAsWeDo) {
  for (const char* sddl : {setup::kInstallFolderAccess, setup::kAdministratorsOnlyAccess}) {
    SCOPED_TRACE(sddl);
    const std::string text = SystemsText(sddl);
    EXPECT_EQ(setup::ParseDacl(text), setup::ParseDacl(sddl)) << text;
    EXPECT_TRUE(setup::SecurityDescriptor(sddl).dacl());
  }
}

TEST(FolderAccess, FoldersAreMadeAndGivenTheirList) {
  ScratchFolder scratch(L"access");
  const std::wstring chain = scratch.path() + L"\\新 a\\b\\c";
  EXPECT_TRUE(setup::CreateProtectedFolderChain(win::GbkFromWide(chain)));
  EXPECT_TRUE(win::IsFolder(chain));
  EXPECT_TRUE(setup::CreateFolderWithAccess(scratch.path() + L"\\only", setup::kAdministratorsOnlyAccess));
  EXPECT_FALSE(setup::CreateFolderWithAccess(scratch.path() + L"\\only", setup::kAdministratorsOnlyAccess));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(setup::SetFolderAccess(scratch.path() + L"\\新 a", setup::kInstallFolderAccess));
  EXPECT_FALSE(setup::SetFolderAccess(scratch.path() + L"\\missing", setup::kInstallFolderAccess));
}

TEST(FolderAccess, AFoldersListIsReadAndJudged) {
  ScratchFolder scratch(L"access");
  const std::optional<std::string> text = setup::ReadFolderAccess(scratch.path());
  ASSERT_TRUE(text);
  const std::optional<setup::AccessList> list = setup::ParseDacl(*text);
  ASSERT_TRUE(list) << *text;
  const std::string self = setup::ProcessAccount();
  EXPECT_TRUE(self.starts_with("S-1-5-")) << self;
  // Whatever the folder's list, the account that runs is never a user the
  // judgement warns of.
  setup::AccessList onlySelf;
  onlySelf.entries.push_back({true, true, false, 0x001F01FF, self});
  EXPECT_FALSE(setup::LetsUsersWrite(onlySelf, self));
  EXPECT_FALSE(setup::ReadFolderAccess(scratch.path() + L"\\missing"));
}

}  // namespace
