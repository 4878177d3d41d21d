#include "shell/folder_access.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace setup {
namespace {

// Rights (winnt.h), as the judgement weighs them.
constexpr uint32_t kDelete = 0x00010000;
constexpr uint32_t kWriteDac = 0x00040000;
constexpr uint32_t kWriteOwner = 0x00080000;
constexpr uint32_t kGenericAll = 0x10000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kAddFile = 0x0002;          // a file's FILE_WRITE_DATA
constexpr uint32_t kAddSubfolder = 0x0004;     // a file's FILE_APPEND_DATA
constexpr uint32_t kDeleteChild = 0x0040;
constexpr uint32_t kFileAll = 0x001F01FF;

// What counts as writing: in a folder, making or deleting what is in it,
// deleting it, changing its list or owner; for a file the same bits mean
// changing its content.
constexpr uint32_t kWriteRights = kAddFile | kAddSubfolder | kDeleteChild | kDelete | kWriteDac | kWriteOwner;

// Generic rights as a file's or folder's specific rights.
uint32_t Specific(uint32_t rights) {
  if (rights & kGenericAll) rights |= kFileAll;
  if (rights & kGenericWrite) rights |= kAddFile | kAddSubfolder;
  return rights;
}

constexpr std::pair<std::string_view, uint32_t> kRightNames[] = {
    {"GA", 0x10000000}, {"GR", 0x80000000}, {"GW", 0x40000000}, {"GX", 0x20000000},  //
    {"RC", 0x00020000}, {"SD", 0x00010000}, {"WD", 0x00040000}, {"WO", 0x00080000},  //
    {"FA", 0x001F01FF}, {"FR", 0x00120089}, {"FW", 0x00120116}, {"FX", 0x001200A0},  //
    {"KA", 0x000F003F}, {"KR", 0x00020019}, {"KW", 0x00020006}, {"KX", 0x00020019},  //
    {"CC", 0x00000001}, {"DC", 0x00000002}, {"LC", 0x00000004}, {"SW", 0x00000008},  //
    {"RP", 0x00000010}, {"WP", 0x00000020}, {"DT", 0x00000040}, {"LO", 0x00000080},  //
    {"CR", 0x00000100},
};

constexpr std::pair<std::string_view, std::string_view> kTrusteeNames[] = {
    {"WD", "S-1-1-0"},      {"CO", "S-1-3-0"},      {"CG", "S-1-3-1"},      {"OW", "S-1-3-4"},
    {"NU", "S-1-5-2"},      {"IU", "S-1-5-4"},      {"SU", "S-1-5-6"},      {"AN", "S-1-5-7"},
    {"ED", "S-1-5-9"},      {"PS", "S-1-5-10"},     {"AU", "S-1-5-11"},     {"RC", "S-1-5-12"},
    {"SY", "S-1-5-18"},     {"LS", "S-1-5-19"},     {"NS", "S-1-5-20"},     {"BA", "S-1-5-32-544"},
    {"BU", "S-1-5-32-545"}, {"BG", "S-1-5-32-546"}, {"PU", "S-1-5-32-547"}, {"AO", "S-1-5-32-548"},
    {"SO", "S-1-5-32-549"}, {"PO", "S-1-5-32-550"}, {"BO", "S-1-5-32-551"}, {"RE", "S-1-5-32-552"},
    {"RU", "S-1-5-32-554"}, {"RD", "S-1-5-32-555"}, {"NO", "S-1-5-32-556"}, {"AC", "S-1-15-2-1"},
};

// Well-known trustees that a user who is no administrator holds: Everyone,
// Local, Console Logon, Dialup, Network, Interactive, Anonymous,
// Authenticated Users, Terminal Server Users, Remote Interactive, This
// Organization, Users, Guests, Power Users, Remote Desktop Users, Local
// account. (The creator of an object is not among them: what the
// installer makes is its own, an administrator's.)
constexpr std::string_view kUserTrustees[] = {
    "S-1-1-0",  "S-1-2-0",  "S-1-2-1",      "S-1-5-1",      "S-1-5-2",      "S-1-5-4",      "S-1-5-7",       "S-1-5-11",
    "S-1-5-13", "S-1-5-14", "S-1-5-15",     "S-1-5-32-545", "S-1-5-32-546", "S-1-5-32-547", "S-1-5-32-555", "S-1-5-113"};
// Of a machine's or domain's accounts and groups (S-1-5-21-...-RID), those
// of its administrators: Administrator, Domain Admins, Schema Admins,
// Enterprise Admins.
constexpr std::string_view kAdministratorRids[] = {"500", "512", "518", "519"};

std::optional<uint32_t> ParseRights(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) {
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size() || text.size() == 2) return std::nullopt;
    return value;
  }
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  uint32_t rights = 0;
  for (size_t i = 0; i < text.size(); i += 2) {
    const auto* found = std::find_if(std::begin(kRightNames), std::end(kRightNames),
                                     [&](const auto& name) { return name.first == text.substr(i, 2); });
    if (found == std::end(kRightNames)) return std::nullopt;
    rights |= found->second;
  }
  return rights;
}

std::optional<std::string> ParseTrustee(std::string_view text) {
  if (text.starts_with("S-")) return std::string(text);
  for (const auto& [alias, sid] : kTrusteeNames) {
    if (alias == text) return std::string(sid);
  }
  return std::nullopt;
}

// "OICIIO..." into the entry; false for a flag it does not know.
bool ParseEntryFlags(std::string_view text, AccessEntry& entry) {
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    const std::string_view flag = text.substr(i, 2);
    if (flag == "OI") {
      entry.forObjects = true;
    } else if (flag == "IO") {
      entry.inheritOnly = true;
    } else if (flag != "CI" && flag != "ID" && flag != "NP") {
      return false;
    }
  }
  return true;
}

// One entry without its parentheses: "A;OICI;FA;;;SY".
std::optional<AccessEntry> ParseEntry(std::string_view text) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t end = text.find(';', start);
    fields.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (fields.size() != 6 || !fields[3].empty() || !fields[4].empty()) return std::nullopt;
  AccessEntry entry;
  if (fields[0] == "D") {
    entry.allow = false;
  } else if (fields[0] != "A") {
    return std::nullopt;
  }
  if (!ParseEntryFlags(fields[1], entry)) return std::nullopt;
  const std::optional<uint32_t> rights = ParseRights(fields[2]);
  std::optional<std::string> trustee = ParseTrustee(fields[5]);
  if (!rights || !trustee) return std::nullopt;
  entry.rights = *rights;
  entry.trustee = std::move(*trustee);
  return entry;
}

// Passes over "O:..." or "G:..." at the start of `text`: its value runs to
// the next part ("X:" with X a capital letter).
void SkipPart(std::string_view& text, char part) {
  if (text.size() < 2 || text[0] != part || text[1] != ':') return;
  size_t end = 2;
  while (end + 1 < text.size() && !(text[end] >= 'A' && text[end] <= 'Z' && text[end + 1] == ':')) ++end;
  text.remove_prefix(end + 1 < text.size() ? end : text.size());
}

// Whether a user who is no administrator may hold `sid`: a well-known
// trustee of users, an account or group of a machine or domain other than
// its administrators' and `self`, or an app container's.
bool UserMayHold(std::string_view sid, std::string_view self) {
  if (std::find(std::begin(kUserTrustees), std::end(kUserTrustees), sid) != std::end(kUserTrustees)) return true;
  if (sid.starts_with("S-1-15-")) return true;
  if (!sid.starts_with("S-1-5-21-") || sid == self) return false;
  const std::string_view rid = sid.substr(sid.rfind('-') + 1);
  return std::find(std::begin(kAdministratorRids), std::end(kAdministratorRids), rid) == std::end(kAdministratorRids);
}

// The write rights that the entries `applies` picks grant a user, weighed
// in order: the first entry that names a right decides it.
template <typename Applies>
uint32_t UserWriteRights(const AccessList& list, std::string_view self, Applies applies) {
  uint32_t decided = 0, granted = 0;
  for (const AccessEntry& e : list.entries) {
    if (!applies(e) || !UserMayHold(e.trustee, self)) continue;
    const uint32_t rights = Specific(e.rights) & kWriteRights & ~decided;
    if (e.allow) granted |= rights;
    decided |= rights;
  }
  return granted;
}

}  // namespace

std::optional<AccessList> ParseDacl(std::string_view sddl) {
  SkipPart(sddl, 'O');
  SkipPart(sddl, 'G');
  if (!sddl.starts_with("D:")) return std::nullopt;
  sddl.remove_prefix(2);
  AccessList list;
  if (sddl.starts_with("NO_ACCESS_CONTROL")) {
    list.everyone = true;
    sddl.remove_prefix(17);
  }
  while (!sddl.empty() && sddl[0] != '(' && !(sddl.size() >= 2 && sddl[0] == 'S' && sddl[1] == ':')) {
    if (sddl.starts_with("P")) {
      list.isProtected = true;
      sddl.remove_prefix(1);
    } else if (sddl.starts_with("AI") || sddl.starts_with("AR")) {
      sddl.remove_prefix(2);
    } else {
      return std::nullopt;
    }
  }
  while (!sddl.empty() && sddl[0] == '(') {
    const size_t close = sddl.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::optional<AccessEntry> entry = ParseEntry(sddl.substr(1, close - 1));
    if (!entry) return std::nullopt;
    list.entries.push_back(std::move(*entry));
    sddl.remove_prefix(close + 1);
  }
  if (!sddl.empty() && !sddl.starts_with("S:")) return std::nullopt;
  return list;
}

bool LetsUsersWrite(const AccessList& list, std::string_view self) {
  if (list.everyone) return true;
  const uint32_t onFolder = UserWriteRights(list, self, [](const AccessEntry& e) { return !e.inheritOnly; });
  const uint32_t onFiles = UserWriteRights(list, self, [](const AccessEntry& e) { return e.forObjects; });
  return onFolder != 0 || onFiles != 0;
}

}  // namespace setup
