#include "wizard/rules/folder_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "wizard/rules/folder_rules.h"

namespace setup {
namespace {

const char* Name(FolderRefusal why) {
  switch (why) {
    case FolderRefusal::kEmpty: return "empty";
    case FolderRefusal::kNotFullPath: return "not a full path";
    case FolderRefusal::kDriveRoot: return "drive root";
    case FolderRefusal::kLossyText: return "lossy text";
    case FolderRefusal::kTooLong: return "too long";
    case FolderRefusal::kNotCreated: return "not created";
    case FolderRefusal::kThroughLink: return "through a link";
    case FolderRefusal::kOddPart: return "odd part";
    case FolderRefusal::kReserved: return "reserved";
  }
  return "?";
}

const char* Name(FolderAccess access) {
  switch (access) {
    case FolderAccess::kMade: return "made";
    case FolderAccess::kGiven: return "given";
    case FolderAccess::kNotGiven: return "not given";
    case FolderAccess::kKept: return "kept";
    case FolderAccess::kKeptWritable: return "kept, writable";
    case FolderAccess::kKeptUnreadable: return "kept, unreadable";
  }
  return "?";
}

// A disk of folders in a set, and a caller that writes down every step of
// the check in order: the folders' existence and making in `steps`, what
// concerns links and access lists in `guarded`.
struct Transcript final : FolderDisk, FolderCheckReport {
  std::set<std::string> folders;
  std::set<std::string> unmakeable;  // CreateChain fails for these
  bool appearsAfterFailure = false;  // another program makes the folder as the chain fails
  bool goneAfterCreate = false;      // and removes one as soon as it is made
  std::set<std::string> links;       // folders that are links or pass through one
  std::set<std::string> unprotectable;
  std::map<std::string, std::optional<bool>> writable;  // LetsUsersWrite; false when not listed
  std::vector<std::string> steps;
  std::vector<std::string> guarded;

  bool PassesThroughLink(const std::string& folder) override {
    guarded.push_back("link? " + folder);
    return links.contains(folder);
  }
  bool Protect(const std::string& folder) override {
    guarded.push_back("protect " + folder);
    return !unprotectable.contains(folder);
  }
  std::optional<bool> LetsUsersWrite(const std::string& folder) override {
    guarded.push_back("judge " + folder);
    return writable.contains(folder) ? writable[folder] : false;
  }
  void AccessSettled(const std::string& folder, FolderAccess access) override {
    guarded.push_back(std::string("access ") + Name(access) + " " + folder);
  }

  bool Exists(const std::string& folder) override {
    steps.push_back("exists? " + folder);
    return folders.contains(folder);
  }
  bool CreateChain(const std::string& folder) override {
    steps.push_back("create " + folder);
    const bool made = !unmakeable.contains(folder);
    if (made || appearsAfterFailure) folders.insert(folder);
    if (goneAfterCreate) folders.erase(folder);
    return made;
  }
  void Trimmed(const std::string& folder) override { steps.push_back("trimmed " + folder); }
  void Refused(FolderRefusal why) override { steps.push_back(std::string("refused: ") + Name(why)); }
};

std::string Joined(const std::vector<std::string>& steps) {
  std::string out;
  for (const std::string& step : steps) out += (out.empty() ? "" : " | ") + step;
  return out;
}

constexpr char kStart[] = "C:\\Start";  // the folder start-up chose

TEST(FolderCheck, StepsRefusalsAndWhatIsStored) {
  const FolderCheckOptions window{};
  const FolderCheckOptions silent{.refuseLossyText = true, .refuseTooLong = true};
  const std::string long200 = "C:\\" + std::string(197, 'a');
  const std::string long128 = "C:\\" + std::string(125, 'a');
  const std::string long129 = long128 + "b";
  struct Case {
    const char* what;
    TypedFolder typed;
    FolderCheckOptions options;
    std::function<void(Transcript&)> disk;  // the disk before the check
    std::string steps;
    bool accepted;
    std::string stored;  // InstallFolder afterwards
  };
  const Case cases[] = {
      {"blanks only", {" \t "}, window, {}, "trimmed  | refused: empty", false, kStart},
      {"one letter", {"C"}, window, {}, "trimmed C | refused: not a full path", false, kStart},
      {"a drive root in blanks", {"  C:\\ "}, window, {}, "trimmed C:\\ | refused: drive root", false, kStart},
      {"an existing folder", {" C:\\a\t"}, window, [](Transcript& t) { t.folders = {"C:\\a"}; },
       "trimmed C:\\a | exists? C:\\a | exists? C:\\a", true, "C:\\a"},
      {"a missing folder is made", {"C:\\new"}, window, {},
       "trimmed C:\\new | exists? C:\\new | create C:\\new | exists? C:\\new", true, "C:\\new"},
      // The notice first, then the final existence test.
      {"a folder that cannot be made", {"C:\\bad"}, window, [](Transcript& t) { t.unmakeable = {"C:\\bad"}; },
       "trimmed C:\\bad | exists? C:\\bad | create C:\\bad | refused: not created | exists? C:\\bad", false, kStart},
      {"a folder that another program makes as the chain fails", {"C:\\bad"}, window,
       [](Transcript& t) {
         t.unmakeable = {"C:\\bad"};
         t.appearsAfterFailure = true;
       },
       "trimmed C:\\bad | exists? C:\\bad | create C:\\bad | refused: not created | exists? C:\\bad", true,
       "C:\\bad"},
      // Stored once made, although not accepted in the end.
      {"a folder gone again after it was made", {"C:\\gone"}, window,
       [](Transcript& t) { t.goneAfterCreate = true; },
       "trimmed C:\\gone | exists? C:\\gone | create C:\\gone | exists? C:\\gone", false, "C:\\gone"},
      // The window makes a long folder in full and stores its first 128 bytes.
      {"200 bytes in the window", {long200}, window, {},
       "trimmed " + long200 + " | exists? " + long200 + " | create " + long200 + " | exists? " + long200, true,
       long200.substr(0, 128)},
      {"200 bytes, unattended", {long200}, silent, {}, "trimmed " + long200 + " | refused: too long", false, kStart},
      {"129 bytes, unattended", {long129}, silent, {}, "trimmed " + long129 + " | refused: too long", false, kStart},
      // The length counts after trimming.
      {"128 bytes and blanks, unattended", {long128 + "   "}, silent, {},
       "trimmed " + long128 + " | exists? " + long128 + " | create " + long128 + " | exists? " + long128, true,
       long128},
      // Lossy text is refused before anything else, and only when asked to.
      {"lossy text, unattended", {"C:\\?", false}, silent, {}, "refused: lossy text", false, kStart},
      {"lossy blanks, unattended", {"  ", false}, silent, {}, "refused: lossy text", false, kStart},
      {"lossy text in the window", {"C:\\?", false}, window, [](Transcript& t) { t.folders = {"C:\\?"}; },
       "trimmed C:\\? | exists? C:\\? | exists? C:\\?", true, "C:\\?"},
      {"the text rules come first, unattended", {std::string(200, 'a')}, silent, {},
       "trimmed " + std::string(200, 'a') + " | refused: not a full path", false, kStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Transcript t;
    if (c.disk) c.disk(t);
    SetupConfig config;
    config.SetText(field::kInstallFolder, kStart);
    EXPECT_EQ(CheckInstallFolder(c.typed, c.options, t, t, config), c.accepted);
    EXPECT_EQ(Joined(t.steps), c.steps);
    EXPECT_EQ(config.InstallFolder(), c.stored);
  }
}

// A folder given on the command line (the unattended install's rules), a
// link on the way, and the access list the accepted folder ends up with.
TEST(FolderCheck, LinksGivenFoldersAndAccessLists) {
  const ReservedFolders reserved{{"C:\\Windows"}, {"C:\\Program Files", "C:\\PROGRA~1"}, {"C:\\Users"}};
  const FolderCheckOptions window{.earlierFolder = "C:\\Earlier"};
  FolderCheckOptions given{.refuseLossyText = true, .refuseTooLong = true, .earlierFolder = "C:\\Earlier"};
  given.givenFolderRules = reserved;
  struct Case {
    const char* what;
    std::string typed;
    const FolderCheckOptions& options;
    std::function<void(Transcript&)> disk;
    std::string refused;  // empty: accepted
    std::string guarded;
  };
  const Case cases[] = {
      {"a folder made now", "C:\\New", window, {}, "", "link? C:\\New | access made C:\\New"},
      {"the earlier installation's, in another case", "c:\\EARLIER", window,
       [](Transcript& t) { t.folders = {"c:\\EARLIER"}; }, "", "link? c:\\EARLIER | protect c:\\EARLIER | access given c:\\EARLIER"},
      {"the earlier installation's, on a disk without lists", "C:\\Earlier", window,
       [](Transcript& t) {
         t.folders = {"C:\\Earlier"};
         t.unprotectable = {"C:\\Earlier"};
       },
       "", "link? C:\\Earlier | protect C:\\Earlier | access not given C:\\Earlier"},
      {"someone else's folder, users may write", "C:\\Shared", window,
       [](Transcript& t) {
         t.folders = {"C:\\Shared"};
         t.writable["C:\\Shared"] = true;
       },
       "", "link? C:\\Shared | judge C:\\Shared | access kept, writable C:\\Shared"},
      {"someone else's folder, users may not write", "C:\\Tools", window,
       [](Transcript& t) { t.folders = {"C:\\Tools"}; }, "", "link? C:\\Tools | judge C:\\Tools | access kept C:\\Tools"},
      {"someone else's folder, its list unreadable", "C:\\Odd", window,
       [](Transcript& t) {
         t.folders = {"C:\\Odd"};
         t.writable["C:\\Odd"] = std::nullopt;
       },
       "", "link? C:\\Odd | judge C:\\Odd | access kept, unreadable C:\\Odd"},
      // A link is refused whether it is there or would be passed through,
      // in the window as unattended; nothing is made.
      {"a link, existing", "C:\\Link", window, [](Transcript& t) { t.folders = t.links = {"C:\\Link"}; },
       "through a link", "link? C:\\Link"},
      {"through a link, to be made", "C:\\Link\\App", given, [](Transcript& t) { t.links = {"C:\\Link\\App"}; },
       "through a link", "link? C:\\Link\\App"},
      // The rules of a given folder come before the disk is asked anything.
      {"given: drive-relative", "C:App\\x", given, {}, "not a full path", ""},
      {"given: a part climbing out", "C:\\a\\..\\Windows", given, {}, "odd part", ""},
      {"given: the Windows folder, a trailing dot", "C:\\windows.", given, {}, "reserved", ""},
      {"given: in the Windows folder", "C:/Windows/App", given, {}, "reserved", ""},
      {"given: Program Files by its short name", "c:\\progra~1\\", given, {}, "reserved", ""},
      {"given: in Program Files", "C:\\Program Files\\App", given, {}, "", "link? C:\\Program Files\\App | access made C:\\Program Files\\App"},
      // The window keeps the page's own rules.
      {"the window: in the Windows folder", "C:\\Windows\\App", window, {}, "", "link? C:\\Windows\\App | access made C:\\Windows\\App"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Transcript t;
    if (c.disk) c.disk(t);
    SetupConfig config;
    config.SetText(field::kInstallFolder, kStart);
    const bool accepted = CheckInstallFolder({c.typed}, c.options, t, t, config);
    EXPECT_EQ(accepted, c.refused.empty());
    const std::string refusals = Joined(t.steps);
    if (!c.refused.empty()) {
      EXPECT_NE(refusals.find("refused: " + c.refused), std::string::npos) << refusals;
      EXPECT_EQ(refusals.find("create"), std::string::npos) << refusals;
    }
    EXPECT_EQ(Joined(t.guarded), c.guarded);
  }
  // A link gets the page's notice of a folder that cannot be made.
  EXPECT_EQ(FolderRefusalNotice(FolderRefusal::kThroughLink), kFolderNotCreatedMessage);
}

TEST(FolderCheck, NoticesAreThePagesMessages) {
  EXPECT_EQ(FolderRefusalNotice(FolderRefusal::kEmpty), kFolderEmptyMessage);
  EXPECT_EQ(FolderRefusalNotice(FolderRefusal::kNotFullPath), kFolderNotFullPathMessage);
  EXPECT_EQ(FolderRefusalNotice(FolderRefusal::kDriveRoot), kFolderIsDriveRootMessage);
  EXPECT_EQ(FolderRefusalNotice(FolderRefusal::kNotCreated), kFolderNotCreatedMessage);
  // The page never makes these two: they have no notice of the page.
  EXPECT_EQ(FolderRefusalNotice(FolderRefusal::kLossyText), "");
  EXPECT_EQ(FolderRefusalNotice(FolderRefusal::kTooLong), "");
}

}  // namespace
}  // namespace setup
