#include "wizard/rules/folder_check.h"

#include <gtest/gtest.h>

#include <functional>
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
  }
  return "?";
}

// A disk of folders in a set, and a caller that writes down every step of
// the check in order.
struct Transcript final : FolderDisk, FolderCheckReport {
  std::set<std::string> folders;
  std::set<std::string> unmakeable;  // CreateChain fails for these
  bool appearsAfterFailure = false;  // another program makes the folder as the chain fails
  bool goneAfterCreate = false;      // and removes one as soon as it is made
  std::vector<std::string> steps;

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
