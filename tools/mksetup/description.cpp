/*
 * Turns a TOML product description into a ProductDescription. toml++ parses the text, and a
 * TableReader walks each table: it records every key it takes, converts UTF-8 texts to GBK, checks
 * them against their field's capacity, and throws Error prefixed with "name:line: Field".
 * ParseDescription reads the top-level texts first and then Files, which builds the case-folded
 * path index. Shortcuts and the brand resolve file names through that index, so ReadFiles must run
 * before them. Each table ends with Finish, which refuses any key no reader took.
 */
#include "tools/mksetup/description.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>
#include <span>
#include <utility>

#include <toml++/toml.h>

#include "base/error.h"
#include "base/strings.h"
#include "package/name_rules.h"
#include "package/payload_codec.h"
#include "tools/mksetup/description_fields.h"
#include "tools/mksetup/gbk_text.h"

namespace setup {
namespace {

using Words = std::span<const std::string_view>;

// Why `relPath` (GBK) cannot be a packed file's path; empty when it can.
// By the programs' own rules: the path rule (StaysInFolder), which splits
// at every backslash byte; each part a plain name ("." and an empty one
// stay where they are).
std::string RelPathProblem(std::string_view relPath) {
  // An empty path also fails here, so the relPath[0] read and the later substr(1) in ReadFiles
  // always have a first byte.
  if (relPath.empty() || relPath[0] != '\\') return "must begin with a backslash";
  // Checked before the split below: a trail byte equal to '\\' would cut a character in two and
  // yield parts that do not exist.
  if (HoldsBackslashTrailByte(relPath)) {
    return "holds a character whose GBK form ends in a backslash byte, which the installer would take for a "
           "folder separator";
  }
  if (!StaysInFolder(relPath)) return "climbs out of the install folder";
  // Walks the parts after the leading backslash. For "\\dir\\a.txt", the first part is "dir" (end
  // 4), then "a.txt" reaches the end and returns "". For "\\dir\\" or "\\." the last part is empty
  // or ".", so the path names no file.
  size_t start = 1;
  for (;;) {
    const size_t end = std::min(relPath.find('\\', start), relPath.size());
    const std::string_view part = relPath.substr(start, end - start);
    if (part != "." && !IsPlainName(part)) return "holds a character that a file name cannot hold";
    if (end == relPath.size()) return part.empty() || part == "." ? "names no file" : "";
    start = end + 1;
  }
}

// The rules of a shortcut's caption and of the group's name, as messages
// name them.
constexpr char kPlainNameRule[] = "may not be \".\" or \"..\", nor hold \\ / : * ? \" < > | or a control character";
constexpr char kGroupNameRule[] =
    "may not be \".\" or \"..\", nor made of dots and blanks alone, nor hold \\ / : * ? \" < > | or a control "
    "character";

// Reads the keys of one TOML table; every message names the place in the
// description and the field.
class TableReader {
 public:
  // Holds references to the table and to `name`, so both must outlive the reader and every reader
  // Element makes from it.
  TableReader(const toml::table& table, std::string prefix, const std::string& name)
      : table_(table), prefix_(std::move(prefix)), name_(name) {}

  // Top level: "Files". Inside an element: "Files[2].Source".
  std::string Field(std::string_view key) const { return prefix_.empty() ? std::string(key) : prefix_ + "." + std::string(key); }

  std::string Where(const toml::node* at) const {
    // A missing node falls back to the table's own line; a line of 0 (no source known) leaves only
    // the name.
    const auto line = (at ? at->source() : table_.source()).begin.line;
    return line ? name_ + ":" + std::to_string(line) : name_;
  }

  // "product.toml:12: Files[2].Source": the key's line, or the table's.
  std::string Location(std::string_view key) const { return Where(table_.get(key)) + ": " + Field(key); }

  [[noreturn]] void Fail(std::string_view key, const std::string& what) const { throw Error(Location(key) + " " + what); }

  bool Has(std::string_view key) const { return table_.get(key) != nullptr; }

  // Marks the key as used even when it is absent. Finish only walks keys that are present, so this
  // costs nothing and lets optional keys be asked for freely.
  const toml::node* Take(std::string_view key) {
    used_.insert(std::string(key));
    return table_.get(key);
  }

  std::optional<std::string> Utf8(std::string_view key) {
    const toml::node* node = Take(key);
    if (!node) return std::nullopt;
    // A present key of the wrong type fails; only an absent one gives nullopt.
    if (!node->is_string()) Fail(key, "must be a string");
    return node->as_string()->get();
  }

  // The GBK form of a UTF-8 value, checked against the field's capacity.
  std::string ToText(std::string_view key, const std::string& utf8, size_t capacity) const {
    std::string gbk;
    try {
      gbk = GbkFromUtf8(utf8);
    } catch (const Error& e) {
      // GbkFromUtf8's message is re-thrown with the field's location.
      Fail(key, e.what());
    }
    if (gbk.size() > capacity) {
      Fail(key, "is " + std::to_string(gbk.size()) + " bytes long in GBK; at most " + std::to_string(capacity) + " fit");
    }
    return gbk;
  }

  // An absent optional text comes back as an empty string; an absent required one fails.
  std::string Text(std::string_view key, size_t capacity, bool required) {
    const auto utf8 = Utf8(key);
    if (!utf8) {
      if (required) Fail(key, "is missing");
      return {};
    }
    return ToText(key, *utf8, capacity);
  }

  std::optional<int64_t> Integer(std::string_view key, int64_t min, int64_t max) {
    const toml::node* node = Take(key);
    if (!node) return std::nullopt;
    if (!node->is_integer()) Fail(key, "must be a whole number");
    const int64_t value = node->as_integer()->get();
    // Both bounds are inclusive.
    if (value < min || value > max) {
      Fail(key, "is " + std::to_string(value) + "; it must lie from " + std::to_string(min) + " to " + std::to_string(max));
    }
    return value;
  }

  // A byte field: a number from 0 to 255, or one of `words`, or (when
  // `allowBool`) true or false.
  std::optional<uint8_t> Byte(std::string_view key, const Words& words, bool allowBool) {
    const toml::node* node = Take(key);
    if (!node) return std::nullopt;
    // true becomes 1 and false 0; the writer's Flag writes 1 back as true.
    if (allowBool && node->is_boolean()) return node->as_boolean()->get() ? 1 : 0;
    if (node->is_string()) {
      // A word stands for its index: Place "group" is 1. A string that matches no word falls
      // through to the failure below, which lists the accepted words.
      for (size_t value = 0; value < words.size(); ++value) {
        if (node->as_string()->get() == words[value]) return static_cast<uint8_t>(value);
      }
    }
    if (!node->is_integer()) {
      std::string expected;
      for (const std::string_view word : words) expected += Quoted(word) + ", ";
      if (allowBool) expected += "true, false, ";
      Fail(key, "must be " + expected + "or a number from 0 to 255");
    }
    // Integer takes the key again, which is harmless because used_ is a set. Its 0..255 check
    // makes the narrowing cast exact.
    return static_cast<uint8_t>(*Integer(key, 0, 255));
  }

  const toml::array* Array(std::string_view key) {
    const toml::node* node = Take(key);
    if (!node) return nullptr;
    if (!node->is_array()) Fail(key, "must be an array of tables ([[" + std::string(key) + "]])");
    const toml::array* array = node->as_array();
    // Indices are 32-bit in the record.
    if (array->size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) Fail(key, "has too many entries");
    return array;
  }

  TableReader Element(const toml::array& array, std::string_view key, size_t index) const {
    // The child reader's prefix becomes "Files[3]", so its messages read "Files[3].RelPath"; an
    // element that is not a table is reported at its own line.
    const std::string field = Field(key) + "[" + std::to_string(index) + "]";
    const toml::table* table = array.get(index)->as_table();
    if (!table) throw Error(Where(array.get(index)) + ": " + field + " must be a table");
    return TableReader(*table, field, name_);
  }

  // Every key must have been taken; `computed` are keys that mksetup
  // works out itself.
  void Finish(const std::set<std::string_view>& computed = {}) const {
    for (const auto& [key, node] : table_) {
      if (used_.count(std::string(key.str()))) continue;
      throw Error(Where(&node) + ": " + Field(key.str()) +
                  (computed.count(key.str()) ? " is worked out by mksetup and cannot be given" : " is not a known key"));
    }
  }

 private:
  const toml::table& table_;
  std::string prefix_;
  const std::string& name_;
  // The keys Take has seen, present or not.
  std::set<std::string> used_;
};

// The packed files' UTF-8 paths in lower case, each with its index.
using FileIndex = std::unordered_map<std::string, size_t>;

// Files: the record's entries and where their bytes come from. Returns the
// paths for the shortcuts to refer to.
FileIndex ReadFiles(TableReader& top, ProductDescription& d) {
  FileIndex paths;
  std::vector<ProductFile> entries;
  const toml::array* files = top.Array("Files");
  // No Files array means an empty file table; a missing key is not an error.
  for (size_t i = 0; files && i < files->size(); ++i) {
    TableReader r = top.Element(*files, "Files", i);
    const auto relPath = r.Utf8("RelPath");
    if (!relPath) r.Fail("RelPath", "is missing");
    ProductFile entry;
    // The rules are checked on the GBK form, the bytes the record stores.
    entry.relPath = r.ToText("RelPath", *relPath, 128);
    if (const std::string problem = RelPathProblem(entry.relPath); !problem.empty()) {
      r.Fail("RelPath", Quoted(*relPath) + " " + problem);
    }
    // Duplicates are found without regard to ASCII case: "\\A.txt" after "\\a.TXT" fails and names
    // the earlier index.
    const auto [same, added] = paths.emplace(AsciiLower(*relPath), i);
    if (!added) r.Fail("RelPath", Quoted(*relPath) + " names the same file as Files[" + std::to_string(same->second) + "]");
    // Defaults: EntryFlag 1, Reserved 0. The writer leaves out exactly these values.
    entry.entryFlag = r.Byte("EntryFlag", {}, false).value_or(1);
    entry.reserved = r.Byte("Reserved", {}, false).value_or(0);
    entries.push_back(std::move(entry));

    // The default Source is the path with its leading backslash dropped and its separators turned
    // to slashes: "\\bin\\a.exe" gives "bin/a.exe".
    std::string source = relPath->substr(1);
    for (char& c : source) c = c == '\\' ? '/' : c;
    // The location is kept even when Source is absent, in which case it points at the element's
    // table.
    d.sources.push_back({r.Utf8("Source").value_or(source), r.Location("Source")});
    r.Finish({"Offset", "Size"});
  }
  d.record.SetFiles(std::move(entries));
  return paths;
}

// A shortcut names its target by exactly one of File (a RelPath, case-folded) or FileIndex.
// FileIndex must lie in [0, file count).
int32_t ShortcutTarget(TableReader& r, const FileIndex& paths) {
  const auto file = r.Utf8("File");
  // Reading FileIndex as an int32_t makes its bound check and the cast below exact.
  const auto index = r.Integer("FileIndex", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  if (file && index) r.Fail("File", "and FileIndex cannot both be given");
  if (index) {
    if (*index < 0 || *index >= static_cast<int64_t>(paths.size())) {
      r.Fail("FileIndex", std::to_string(*index) + " names no packed file; the package has " + std::to_string(paths.size()));
    }
    return static_cast<int32_t>(*index);
  }
  if (!file) r.Fail("File", "is missing (the RelPath of a packed file)");
  const auto found = paths.find(AsciiLower(*file));
  if (found == paths.end()) r.Fail("File", Quoted(*file) + " names no packed file");
  return static_cast<int32_t>(found->second);
}

void ReadShortcuts(TableReader& top, ProductDescription& d, const FileIndex& paths) {
  const toml::array* shortcuts = top.Array("Shortcuts");
  const size_t count = shortcuts ? shortcuts->size() : 0;
  std::vector<SetupShortcutEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    TableReader r = top.Element(*shortcuts, "Shortcuts", i);
    SetupShortcutEntry entry;
    const auto caption = r.Utf8("Caption");
    // An empty caption is refused as though it were missing.
    if (!caption || caption->empty()) r.Fail("Caption", "is missing (the name of the shortcut)");
    entry.caption = r.ToText("Caption", *caption, 128);
    // Checked on the GBK bytes, as they will be stored.
    if (!IsPlainName(entry.caption)) {
      r.Fail("Caption", Quoted(*caption) + " is no file name of its own: it " + kPlainNameRule);
    }
    entry.fileIndex = ShortcutTarget(r, paths);
    const auto place = r.Byte("Place", kPlaceWords, false);
    if (!place) r.Fail("Place", "is missing (\"desktop\", \"group\" or \"both\")");
    entry.place = *place;
    entry.arguments = r.Text("Arguments", 128, false);
    r.Finish();
    entries.push_back(std::move(entry));
  }
  d.record.SetShortcuts(std::move(entries));
  // The first unused entry of the fixed table holds the builder's template row.
  if (count < static_cast<size_t>(kTableCapacity)) {
    d.record.config.SetShortcut(static_cast<int>(count), {kShortcutTemplateCaption, 0, 0, ""});
  }
}

void ReadRegValues(TableReader& top, ProductDescription& d) {
  const toml::array* values = top.Array("RegValues");
  const size_t count = values ? values->size() : 0;
  std::vector<SetupRegValueEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    TableReader r = top.Element(*values, "RegValues", i);
    SetupRegValueEntry entry;
    entry.valueName = r.Text("ValueName", 128, true);
    entry.useCurrentUser = r.Byte("UseCurrentUser", {}, true).value_or(0);
    entry.keyPath = r.Text("KeyPath", 128, true);
    // All three values are read before Kind, so each is taken for Finish whether or not Kind is
    // given.
    const auto boolValue = r.Byte("BoolValue", {}, true);
    const auto stringValue = r.Utf8("StringValue");
    const auto intValue = r.Integer("IntValue", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    entry.boolValue = boolValue.value_or(0);
    entry.stringValue = stringValue ? r.ToText("StringValue", *stringValue, 128) : "";
    entry.intValue = static_cast<int32_t>(intValue.value_or(0));
    // A given Kind wins. Otherwise exactly one value must be present, and its position matches
    // kKindWords: StringValue alone gives 1, "string". Two values without Kind fail.
    if (const auto kind = r.Byte("Kind", kKindWords, false)) {
      entry.kind = *kind;
    } else if (boolValue.has_value() + stringValue.has_value() + intValue.has_value() == 1) {
      entry.kind = boolValue ? 0 : stringValue ? 1 : 2;
    } else {
      r.Fail("Kind", "is missing; give it, or exactly one of BoolValue, StringValue and IntValue");
    }
    r.Finish();
    entries.push_back(std::move(entry));
  }
  d.record.SetRegValues(std::move(entries));
}

// The RelPath of the packed program `utf8` names, as the file table holds
// it (the description matches paths without regard to case).
std::string PackedProgram(TableReader& top, std::string_view key, const std::string& utf8, const FileIndex& paths,
                          const ProductRecord& record) {
  // The folding matches the index: an "\\App.EXE" in the description finds "\\app.exe", and the
  // ".exe" test ignores its case too.
  const std::string lower = AsciiLower(utf8);
  const auto found = paths.find(lower);
  if (found == paths.end()) top.Fail(key, Quoted(utf8) + " names no packed file (the RelPath of one of Files)");
  if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".exe") != 0) {
    top.Fail(key, Quoted(utf8) + " names no program: it must end in .exe");
  }
  // Returns the path as the file table spells it, not as the description wrote it.
  return record.File(found->second).relPath;
}

// The vendor's brand: the texts it sets here, and the files it names,
// which the builder reads.
void ReadBrand(TableReader& top, ProductDescription& d, const FileIndex& paths) {
  for (const BrandTextField& f : kBrandTextFields) {
    const auto utf8 = top.Utf8(f.key);
    if (!utf8) continue;
    std::string gbk = top.ToText(f.key, *utf8, kMostBrandTextBytes);
    // RunAfterInstall's text is replaced by the packed path before BrandTextProblem sees it. This
    // needs d.record's files, so ReadFiles must already have run.
    if (f.text == BrandText::kRunAfterInstall) gbk = PackedProgram(top, f.key, *utf8, paths, d.record);
    if (const std::string problem = BrandTextProblem(f.text, gbk); !problem.empty()) top.Fail(f.key, problem);
    // Only the two questions are checked for unknown placeholders.
    if (f.text == BrandText::kReinstallQuestion || f.text == BrandText::kChecksumQuestion) {
      if (const std::string unknown = UnknownPlaceholder(gbk); !unknown.empty()) {
        top.Fail(f.key, "holds " + unknown + ", which is no placeholder; the questions know {ProductName}, "
                                              "{OldVersion} and {NewVersion}");
      }
    }
    d.record.brand.Set(f.text, std::move(gbk));
  }
  for (const BrandFileField& f : kBrandFileFields) {
    const auto utf8 = top.Utf8(f.key);
    if (!utf8) continue;
    if (utf8->empty()) top.Fail(f.key, "is empty; it names a file");
    // Only the path and its location are kept; the file is read later.
    d.brandFiles.push_back({f.kind, *utf8, top.Location(f.key)});
  }
  // Both keys are already taken by the loop above, so Has only tests whether they are present.
  if (top.Has("LicenseFile") && top.Has("LicensePicture")) {
    top.Fail("LicensePicture", "and LicenseFile cannot both be given: the licence is a text or a picture");
  }
}

}  // namespace

ProductDescription ParseDescription(std::string_view toml, const std::string& name) {
  toml::table table;
  try {
    table = toml::parse(toml, name);
  } catch (const toml::parse_error& e) {
    const auto& at = e.source().begin;
    // toml++ syntax errors are re-thrown as Error carrying line and column.
    throw Error(name + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + std::string(e.description()));
  }
  ProductDescription d;
  TableReader top(table, "", name);
  for (const TextField& f : kTextFields) {
    const std::string text = top.Text(f.key, f.field.capacity, f.required);
    // Every keyName field is also required, so an empty text here means an empty value was given,
    // and IsKeyName judges it.
    if (f.keyName && !IsKeyName(text)) top.Fail(f.key, "must name one registry key: it may not be blank or hold a backslash");
    if (f.groupName && !IsGroupName(text)) {
      top.Fail(f.key, "names the Programs menu's group, one folder: it " + std::string(kGroupNameRule));
    }
    d.record.config.SetText(f.field, text);
  }
  // Files must come first: Shortcuts and the brand look paths up in its index and record.
  const FileIndex paths = ReadFiles(top, d);
  ReadShortcuts(top, d, paths);
  ReadRegValues(top, d);
  ReadBrand(top, d, paths);
  // An absent Compression leaves the struct's default, kZlib.
  if (const auto word = top.Utf8("Compression")) {
    const auto codec = CodecNamed(*word);
    if (!codec) top.Fail("Compression", Quoted(*word) + " is not known; it must be " + CodecWords());
    d.codec = *codec;
  }
  // These top-level keys are counts and a checksum that the record or the build derives.
  top.Finish({"PackChecksum", "FileCount", "ShortcutCount", "RegValueCount"});
  return d;
}

}  // namespace setup
