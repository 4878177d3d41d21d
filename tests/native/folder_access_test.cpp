#include "shell/folder_access.h"

#include <gtest/gtest.h>

#include <string>

namespace setup {
namespace {

constexpr char kSystem[] = "S-1-5-18";
constexpr char kAdministrators[] = "S-1-5-32-544";
constexpr char kUsers[] = "S-1-5-32-545";
// The account that runs the installer, an administrator.
constexpr char kSelf[] = "S-1-5-21-1-2-3-1001";

TEST(FolderAccess, TheInstallFoldersListGivesUsersReadAndExecuteOnly) {
  const std::optional<AccessList> list = ParseDacl(kInstallFolderAccess);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->isProtected);
  EXPECT_FALSE(list->everyone);
  // Every entry reaches what is made below (OI, and CI as parsed) and the
  // folder itself (no IO).
  const std::vector<AccessEntry> expected = {
      {true, true, false, 0x001F01FF, kSystem},
      {true, true, false, 0x001F01FF, kAdministrators},
      {true, true, false, 0x001200A9, kUsers},
  };
  EXPECT_EQ(list->entries, expected);
  EXPECT_FALSE(LetsUsersWrite(*list, kSelf));
}

TEST(FolderAccess, TheCopysFolderLetsNoUserIn) {
  const std::optional<AccessList> list = ParseDacl(kAdministratorsOnlyAccess);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->isProtected);
  ASSERT_EQ(list->entries.size(), 2u);
  for (const AccessEntry& e : list->entries) {
    EXPECT_TRUE(e.trustee == kSystem || e.trustee == kAdministrators) << e.trustee;
  }
  EXPECT_FALSE(LetsUsersWrite(*list, kSelf));
}

// Lists as the system writes them for folders one meets, and what the
// judgement makes of them.
TEST(FolderAccess, WhichListsLetUsersWrite) {
  const struct {
    const char* what;
    const char* sddl;
    bool writable;
  } cases[] = {
      // A drive's root: Authenticated Users may make folders in it, and
      // modify what is made there.
      {"a drive's root", "O:S-1-5-80-1D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)",
       true},
      {"a folder made in a drive's root",
       "D:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)",
       true},
      {"Program Files",
       "D:PAI(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)(A;CIIO;GA;;;S-1-5-80-956008885-"
       "3418522649-1831038044-1853292631-2271478464)(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;"
       "BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;AC)(A;OICIIO;GXGR;;;AC)",
       false},
      {"no list at all", "D:NO_ACCESS_CONTROL", true},
      {"an empty list", "D:P", false},
      // What Wine reads back for any folder: the account that runs is the
      // one with full control.
      {"Wine's list, the running account's", "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-1-2-3-1001)(A;OICI;0x1200a9;;;WD)",
       false},
      {"Wine's list, another account's", "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-1-2-3-1002)(A;OICI;0x1200a9;;;WD)",
       true},
      {"a domain's users", "D:(A;OICI;0x1301bf;;;S-1-5-21-7-8-9-513)", true},
      {"a domain's administrators", "D:(A;OICI;FA;;;S-1-5-21-7-8-9-512)(A;OICI;FA;;;S-1-5-21-7-8-9-500)", false},
      {"users may change the list alone", "D:(A;;WD;;;BU)", true},
      {"users may take ownership", "D:(A;;WO;;;IU)", true},
      {"everyone, generic write", "D:(A;;GW;;;WD)", true},
      {"only files made in it are users'", "D:(A;;0x1200a9;;;AU)(A;OIIO;FA;;;AU)", true},
      {"only subfolders made in it are users'", "D:(A;;0x1200a9;;;AU)(A;CIIO;FA;;;AU)", false},
      {"what a user makes is the user's own", "D:(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;BU)", false},
      // Weighed in order: an earlier deny decides, a later one does not.
      {"denied first", "D:(D;OICI;0x1301bf;;;BU)(A;OICI;0x1301bf;;;AU)", false},
      {"denied too late", "D:(A;OICI;0x1301bf;;;AU)(D;OICI;0x1301bf;;;BU)", true},
      {"denied one right, granted another", "D:(D;;DC;;;WD)(A;;0x1301bf;;;AU)", true},
      {"an audit part after the list", "D:P(A;;FA;;;BA)S:(AU;SA;FA;;;WD)", false},
  };
  for (const auto& c : cases) {
    const std::optional<AccessList> list = ParseDacl(c.sddl);
    ASSERT_TRUE(list) << c.what;
    EXPECT_EQ(LetsUsersWrite(*list, kSelf), c.writable) << c.what;
  }
}

TEST(FolderAccess, TextThatIsNoListIsRefused) {
  for (const char* sddl : {"", "O:BA", "D:(A;;FA;;;XX)", "D:(OA;;FA;;;BU)", "D:(A;;FA;;;BU", "D:(A;ZZ;FA;;;BU)",
                           "D:(A;;FQ;;;BU)", "D:(A;;0x;;;BU)", "D:(A;;FA;;;BU;x)", "D:Q(A;;FA;;;BU)",
                           "D:(A;;FA;1;;BU)", "D:(A;;FA;;;BU)junk"}) {
    EXPECT_FALSE(ParseDacl(sddl)) << sddl;
  }
}

}  // namespace
}  // namespace setup
