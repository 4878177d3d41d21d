// mksetup through its command line: the errors of a description, the
// record it writes, the round trip through --inspect, and damaged packages.
#include "tools/mksetup/mksetup_cli.h"

#include <gtest/gtest.h>

#include <zlib.h>
#include <zstd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "base/bytes.h"
#include "package/checksum.h"
#include "package/framing.h"
#include "package/package_builder.h"
#include "package/payload.h"
#include "package/product_record.h"
#include "package/record.h"
#include "package/setup_config.h"
#include "tests/support/decoded_payload.h"
#include "tests/native/name_rule_cases.h"
#include "tests/support/native_files.h"
#include "tools/mksetup/compression.h"
#include "tools/mksetup/description.h"
#include "tools/mksetup/gbk_text.h"
#include "tools/mksetup/installer_builder.h"
#include "tools/mksetup/pe_resources.h"

namespace setup {
namespace {

namespace fs = std::filesystem;
using testing_support::RepetitiveBytes;
using testing_support::TempDir;
using testing_support::TinyPeImage;
using testing_support::TinyPeImageAs;
using testing_support::Utf8;
using testing_support::DecodedPayload;

// Concatenates `text` `times` times; a count of zero or less gives an empty string. The tests use
// it to reach exact GBK byte lengths: 64 copies of a character that GBK stores in two bytes give
// the 128 bytes that fit, and 65 copies give the 130 that the error case expects.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The record inside an installer.
SetupConfig RecordOf(const std::vector<uint8_t>& installer) {
  // FindRcdataResource returns an optional, and .value() throws std::bad_optional_access when the
  // installer has no SETUPINI resource, so a test on such a file fails with an exception rather
  // than a wrong comparison. Only the decoded record's config is kept.
  return ReadRecord(FindRcdataResource(installer, "SETUPINI").value()).config;
}

// Each test gets a fresh temporary folder in dir_. The helpers write inputs into it and run
// mksetup in the same process with captured streams. The output is always dir_/out.exe, so a later
// run overwrites an earlier one.
class Mksetup : public testing::Test {
 protected:
  // The exit status of one run, with everything it wrote to standard output and standard error.
  struct Outcome {
    int status;
    std::string out;
    std::string err;
  };

  // Creates the parent folders first, so names such as "sub/deeper/a.bin" or a Chinese folder
  // work. It then replaces any file of the same name with the bytes, mode 0644; many tests rewrite
  // product.toml this way. Returns the full path inside dir_.
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_.path() / name;
    fs::create_directories(path.parent_path());
    WriteFileReplacing(path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0644);
    return path;
  }

  // Both streams are string buffers, so nothing reaches the console. `terminal` says whether
  // standard error counts as a terminal, and progress is shown only then. `executable` is the path
  // mksetup takes as its own when it looks for an installed stub; an empty path finds none.
  Outcome Run(const std::vector<std::string>& args, bool terminal = false, const fs::path& executable = {}) {
    std::ostringstream out, err;
    const int status = RunMksetup(args, out, err, terminal, executable);
    return {status, out.str(), err.str()};
  }

  // Packs `description` (UTF-8) into out.exe from `stub`.
  Outcome Build(const std::string& description, const fs::path& stub, const std::string& name = "product.toml") {
    const fs::path path = Write(name, description);
    // The stub is named explicitly and the description path comes last, the order every successful
    // command line here follows.
    return Run({"--stub", stub.string(), "--out", Out().string(), path.string()});
  }

  fs::path Out() const { return dir_.path() / "out.exe"; }

  // Whether anything of the output (or a temporary file of it) is there.
  bool OutputLeft() const {
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      // rfind with position 0 can only match at the start, so this is a starts-with test. out.exe
      // itself and any file whose name begins with "out.exe", such as a temporary written beside
      // it, count as output left.
      if (entry.path().filename().string().rfind("out.exe", 0) == 0) return true;
    }
    return false;
  }

  TempDir dir_{"mksetup_test"};
};

const std::string kTop = Utf8(u8R"(VendorName = "Zentak"
ProductName = "TAVRO-X"
FolderName = "TAVRO-X"
)");

const std::string kFile = Utf8(u8R"(
[[Files]]
RelPath = '\app.exe'
Source = "app.bin"
)");

std::string FileAt(const std::string& relPath, const std::string& source = "app.bin") {
  return "\n[[Files]]\nRelPath = '" + relPath + "'\nSource = \"" + source + "\"\n";
}

// `target` is a whole line such as "File = '\x'" or "FileIndex = 1". An empty one leaves the
// shortcut with no target at all, which gives the "File is missing" case.
std::string ShortcutTo(const std::string& target) {
  return "\n[[Shortcuts]]\nCaption = \"App\"\n" + target + "\nPlace = \"desktop\"\n";
}

// One refused description: a label for failure output, the description itself, and a fragment the
// error stream must contain.
struct ErrorCase {
  const char* name;
  std::string description;  // UTF-8
  std::string message;      // part of the message, UTF-8
};

// Every case runs with the same stub, which is not a PE image. Only the case whose description is
// sound expects the stub message, so the other fragments can match only if the description is
// checked before the stub is read.
TEST_F(Mksetup, DescriptionErrorsNameTheFieldAndLeaveNoOutput) {
  Write("app.bin", "MZ program");
  fs::create_directories(dir_.path() / "folder");
  const fs::path notAStub = Write("stub.exe", "not even a PE image");
  const std::string regValue = "\n[[RegValues]]\nValueName = \"a\"\nKeyPath = '\\K'\nIntValue = 1\n";
  const std::vector<ErrorCase> cases = {
      {"TOML syntax", kTop + "VersionText =\n", "product.toml:4:"},
      {"unknown key", kTop + "ProductNmae = \"x\"\n", "product.toml:4: ProductNmae is not a known key"},
      {"missing product name", "VendorName = \"Zentak\"\nFolderName = \"TAVRO-X\"\n", "ProductName is missing"},
      {"text of the wrong type", kTop + "VersionText = 5\n", "product.toml:4: VersionText must be a string"},
      {"character GBK cannot hold", kTop + Utf8(u8"CopyrightText = \"版权所有 😀\"\n"),
       Utf8(u8"product.toml:4: CopyrightText holds the character \"😀\" (U+1F600), which GBK cannot hold")},
      {"text over 128 bytes", kTop + "CopyrightText = \"" + Repeat(Utf8(u8"版"), 65) + "\"\n",
       "CopyrightText is 130 bytes long in GBK; at most 128 fit"},
      {"date over 8 bytes", kTop + "ReleaseDate = \"2013-11-13\"\n", "ReleaseDate is 10 bytes long in GBK; at most 8 fit"},
      {"field mksetup works out", kTop + "PackChecksum = 5\n", "PackChecksum is worked out by mksetup"},
      {"Files not an array of tables", kTop + "Files = 3\n", "Files must be an array of tables"},
      {"path without a leading backslash", kTop + FileAt("app.exe"),
       "product.toml:6: Files[0].RelPath \"app.exe\" must begin with a backslash"},
      {"path that climbs out", kTop + FileAt("\\..\\app.exe"), "Files[0].RelPath \"\\..\\app.exe\" climbs out of the install folder"},
      {"path that climbs out at its end", kTop + FileAt("\\bin\\.."), "climbs out of the install folder"},
      {"path that climbs out by a blank folder", kTop + FileAt("\\ \\app.exe"), "climbs out of the install folder"},
      {"path that climbs out by \"/\"", kTop + FileAt("\\bin/../../app.exe"),
       "Files[0].RelPath \"\\bin/../../app.exe\" climbs out of the install folder"},
      {"vendor name that reaches another key", "VendorName = 'Zentak\\TAVRO-X'\nProductName = \"TAVRO-X\"\nFolderName = \"TAVRO-X\"\n",
       "product.toml:1: VendorName must name one registry key: it may not be blank or hold a backslash"},
      {"blank product name", "VendorName = \"Zentak\"\nProductName = \" \"\nFolderName = \"TAVRO-X\"\n",
       "product.toml:2: ProductName must name one registry key"},
      {"folder name that reaches another key", "VendorName = \"Zentak\"\nProductName = \"TAVRO-X\"\nFolderName = 'a\\..'\n",
       "product.toml:3: FolderName must name one registry key"},
      {"path that names a folder", kTop + FileAt("\\bin\\"), "Files[0].RelPath \"\\bin\\\" names no file"},
      {"path with a wildcard", kTop + FileAt("\\*.exe"), "holds a character that a file name cannot hold"},
      {"path that repeats another", kTop + kFile + FileAt("\\APP.exe"), "Files[1].RelPath \"\\APP.exe\" names the same file as Files[0]"},
      {"path with a backslash trail byte", kTop + FileAt(Utf8(u8"\\乗.exe")), "ends in a backslash byte"},
      {"source file missing", kTop + kFile + FileAt("\\x.txt", "missing.txt"),
       "product.toml:11: Files[1].Source \"missing.txt\": no such file in"},
      {"source is a folder", kTop + FileAt("\\x.txt", "folder"), "Files[0].Source: Cannot read"},
      {"shortcut to a file not packed", kTop + kFile + ShortcutTo("File = '\\none.exe'"),
       "Shortcuts[0].File \"\\none.exe\" names no packed file"},
      {"shortcut index beyond the files", kTop + kFile + ShortcutTo("FileIndex = 1"),
       "Shortcuts[0].FileIndex 1 names no packed file; the package has 1"},
      {"shortcut without a target", kTop + kFile + ShortcutTo(""), "Shortcuts[0].File is missing"},
      {"shortcut with an unknown place", kTop + kFile + "\n[[Shortcuts]]\nCaption = \"App\"\nFileIndex = 0\nPlace = \"top\"\n",
       "Shortcuts[0].Place must be \"desktop\", \"group\", \"both\", or a number from 0 to 255"},
      {"caption with a backslash", kTop + kFile + "\n[[Shortcuts]]\nCaption = 'a\\b'\nFileIndex = 0\nPlace = 0\n",
       "Shortcuts[0].Caption \"a\\b\" is no file name of its own"},
      {"registry value of no kind", kTop + "\n[[RegValues]]\nValueName = \"a\"\nKeyPath = 'K'\nIntValue = 1\nStringValue = \"x\"\n",
       "RegValues[0].Kind is missing"},
      {"integer beyond 32 bits", kTop + "\n[[RegValues]]\nValueName = \"a\"\nKeyPath = 'K'\nIntValue = 2147483648\n",
       "RegValues[0].IntValue is 2147483648; it must lie from -2147483648 to 2147483647"},
      {"stub that is not a PE image", kTop + kFile, "Stub \"" + notAStub.string() + "\": Not a valid PE image"},
      {"unknown compression", kTop + "Compression = \"lzma\"\n" + kFile,
       "product.toml:4: Compression \"lzma\" is not known; it must be \"zlib\" or \"zstd\""},
      {"compression that is not a word", kTop + "Compression = 9\n", "product.toml:4: Compression must be a string"},
  };
  // OutputLeft is checked after every case, so output left by one case would also fail every case
  // after it.
  for (const ErrorCase& c : cases) {
    const Outcome outcome = Build(c.description, notAStub);
    EXPECT_EQ(outcome.status, kExitError) << c.name;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.name << ": " << outcome.err;
    EXPECT_FALSE(OutputLeft()) << c.name;
  }
}

// The stub named here does not exist either, yet the expected message names the description, so
// the missing description is what gets reported.
TEST_F(Mksetup, MissingDescriptionIsAnError) {
  const Outcome outcome = Run({"--stub", "stub.exe", "--out", Out().string(), (dir_.path() / "none.toml").string()});
  EXPECT_EQ(outcome.status, kExitError);
  EXPECT_NE(outcome.err.find("none.toml\": No such file or directory"), std::string::npos) << outcome.err;
}

TEST_F(Mksetup, CommandLineMistakesShowTheUsage) {
  // The cases, in order: no arguments, no description, two descriptions, --stub twice, --inspect
  // with --out, --inspect without a file, an unknown option, --inspect with --uninstaller, a
  // thread count of zero, a count that is not a number, and --inspect with --threads. Each must
  // exit with kExitUsage and print the usage.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--stub", "s.exe", "--out", "o.exe"},
      {"--stub", "s.exe", "--out", "o.exe", "a.toml", "b.toml"},
      {"--stub", "s.exe", "--stub", "t.exe", "--out", "o.exe", "a.toml"},
      {"--inspect", "x.exe", "--out", "o.exe"},
      {"--inspect"},
      {"--bogus"},
      {"--inspect", "x.exe", "--uninstaller", "u.exe"},
      {"--stub", "s.exe", "--out", "o.exe", "--threads", "0", "a.toml"},
      {"--stub", "s.exe", "--out", "o.exe", "--threads", "two", "a.toml"},
      {"--inspect", "x.exe", "--threads", "2"},
  };
  for (const auto& args : cases) {
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, kExitUsage) << testing::PrintToString(args);
    EXPECT_NE(outcome.err.find("Usage: mksetup"), std::string::npos);
  }
  // --help alone succeeds, while --version with anything beside it is a usage mistake.
  EXPECT_EQ(Run({"--help"}).status, kExitOk);
  for (const auto& args : std::vector<std::vector<std::string>>{{"--version", "a.toml"}, {"--version", "--inspect", "x.exe"}}) {
    EXPECT_EQ(Run(args).status, kExitUsage) << testing::PrintToString(args);
  }
}

// The version, and those of the compressors, whose output mksetup writes.
TEST_F(Mksetup, VersionNamesTheCompressors) {
  // The expected line takes the compressor versions from zlibVersion() and ZSTD_versionString(),
  // which report the versions of the linked libraries.
  const Outcome outcome = Run({"--version"});
  EXPECT_EQ(outcome.status, kExitOk);
  EXPECT_EQ(outcome.out, std::string("mksetup ") + PROJECT_VERSION + " (zlib " + zlibVersion() + ", zstd " +
                             ZSTD_versionString() + ")\n");
}

// A description that uses every kind of field; texts at their capacity,
// quotes, CR LF, Chinese paths, an empty file, all four value kinds.
const std::string kFullDescription = Utf8(u8R"(AuthorName = "Zentak"
VendorName = "Zentak"
WebSite = "https://www.example.com/"
)") + "CopyrightText = \"" + Repeat(Utf8(u8"版"), 64) + "\"\n" + Utf8(u8R"(VersionText = "V18.5"
ReleaseDate = "20131113"
ProductName = "TAVRO-X"
FolderName = "TAVRO-X"
CategoryText = "共享软件,系统工具"
IntroText = "一款\"小巧\"的工具。\tTab\r\n"
InstallDate = "20040201"
SecondDate = "20040202"
InstallFolder = 'H:\000\demo'

[[Files]]
RelPath = '\TAVRO-X.exe'
Source = "bin/tavro.bin"

[[Files]]
RelPath = '\说明\自述.txt'

[[Files]]
RelPath = '\empty.dat'
EntryFlag = 7

[[Shortcuts]]
Caption = "TAVRO-X"
File = '\tavro-x.EXE'
Place = "both"
Arguments = '/start "x"'

[[Shortcuts]]
Caption = "自述"
FileIndex = 1
Place = 1

[[Shortcuts]]
Caption = "Odd"
File = '\empty.dat'
Place = 7

[[RegValues]]
ValueName = "Enabled"
KeyPath = '\Software\Zentak\TAVRO-X'
BoolValue = true

[[RegValues]]
ValueName = "Skin"
UseCurrentUser = true
KeyPath = '\Software\Zentak'
StringValue = "蓝色"

[[RegValues]]
ValueName = "Count"
KeyPath = '\Software\Zentak'
IntValue = -5

[[RegValues]]
ValueName = ""
KeyPath = '\Software\Zentak\Empty'
Kind = 3
)");

// Packs with the real stub built for win64. Its tests are skipped, not failed, when that stub or
// the uninstall.exe that must lie beside it has not been built.
class MksetupWithStub : public Mksetup {
 protected:
  void SetUp() override {
    stub_ = testing_support::StubOfBuild("win64");
    if (!fs::exists(stub_)) GTEST_SKIP() << stub_ << " is not built yet";
    if (!fs::exists(stub_.parent_path() / "uninstall.exe")) GTEST_SKIP() << "the uninstaller beside " << stub_ << " is not built yet";
    // The sources, where the description names them and where a
    // description without Source finds them.
    for (const char* name : {"bin/tavro.bin", "TAVRO-X.exe"}) Write(name, "MZ the product's program");
    // Written at the path its RelPath names, because the description gives this file no Source.
    // Its bytes are the UTF-8 of the text: 12 bytes of characters plus CR LF, 14 in all.
    Write(Utf8(u8"说明/自述.txt"), Utf8(u8"自述文件\r\n"));
    // A zero-byte file, which is packed with size 0.
    Write("empty.dat", "");
  }
  fs::path stub_;
};

TEST_F(MksetupWithStub, WritesTheRecordAsDescribed) {
  // The first shortcut names the first file's path in other letter case. Shortcut(0).fileIndex
  // being 0 below shows that the lookup ignores case.
  const Outcome outcome = Build(kFullDescription, stub_);
  ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
  const std::vector<uint8_t> installer = ReadWholeFile(Out());
  const SetupConfig c = RecordOf(installer);

  EXPECT_EQ(c.ProductName(), "TAVRO-X");
  EXPECT_EQ(c.Text(field::kCategoryText), "共享软件,系统工具");
  EXPECT_EQ(c.Text(field::kIntroText), "一款\"小巧\"的工具。\tTab\r\n");
  // 64 two-byte GBK characters make exactly 128 bytes, the capacity, and they are kept whole.
  EXPECT_EQ(c.Text(field::kCopyrightText).size(), 128u);
  EXPECT_EQ(c.InstallFolder(), "H:\\000\\demo");

  // The three described, then our uninstaller, which the build puts beside the stub.
  ASSERT_EQ(c.FileCount(), 4);
  EXPECT_EQ(c.File(1).relPath, "\\说明\\自述.txt");
  EXPECT_EQ(c.File(3).relPath, "\\uninstall.exe");
  // The uninstaller entry's size is that of the file beside the stub.
  EXPECT_EQ(c.File(3).size, static_cast<int32_t>(fs::file_size(stub_.parent_path() / "uninstall.exe")));
  // "MZ the product's program" is 24 bytes and the CR LF text is 14, so the files lie at offsets
  // 0, 24 and 38, one after another in description order.
  const std::vector<int32_t> sizes = {24, 14, 0};
  // offset grows by the size of entry i before i is incremented, so each check sees the sum of the
  // sizes before that entry.
  for (int i = 0, offset = 0; i < 3; offset += sizes[static_cast<size_t>(i)], ++i) {
    EXPECT_EQ(c.File(i).offset, offset) << i;
    EXPECT_EQ(c.File(i).size, sizes[static_cast<size_t>(i)]) << i;
  }
  // The first file gives no EntryFlag and gets 1; the third keeps the 7 it gives.
  EXPECT_EQ(c.File(0).entryFlag, 1);
  EXPECT_EQ(c.File(2).entryFlag, 7);
  // PackChecksum is the byte sum of the decoded SETUPPACK bytes, not of the compressed ones.
  EXPECT_EQ(c.PackChecksum(), ByteSum(DecodedPayload(FindRcdataResource(installer, "SETUPPACK").value())));

  ASSERT_EQ(c.ShortcutCount(), 3);
  EXPECT_EQ(c.Shortcut(0).fileIndex, 0);
  // Place "both" is stored as 2, while numeric places such as 1 and 7 are stored as given.
  EXPECT_EQ(c.Shortcut(0).place, 2);
  EXPECT_EQ(c.Shortcut(0).arguments, "/start \"x\"");
  EXPECT_EQ(c.Shortcut(1).caption, "自述");
  EXPECT_EQ(c.Shortcut(2).fileIndex, 2);
  EXPECT_EQ(c.Shortcut(2).place, 7);
  EXPECT_EQ(c.Shortcut(3).caption, "快捷名称");  // the template row beyond the count

  ASSERT_EQ(c.RegValueCount(), 4);
  // The kind follows from which value field an entry gives: BoolValue gives 0, StringValue 1 and
  // IntValue 2. The last entry's explicit Kind 3 is kept even though it gives no value.
  EXPECT_EQ(c.RegValue(0).kind, 0);
  EXPECT_EQ(c.RegValue(0).boolValue, 1);
  EXPECT_EQ(c.RegValue(1).kind, 1);
  EXPECT_EQ(c.RegValue(1).useCurrentUser, 1);
  EXPECT_EQ(c.RegValue(1).stringValue, "蓝色");
  EXPECT_EQ(c.RegValue(2).kind, 2);
  EXPECT_EQ(c.RegValue(2).intValue, -5);
  EXPECT_EQ(c.RegValue(3).kind, 3);
  EXPECT_EQ(c.RegValue(3).keyPath, "\\Software\\Zentak\\Empty");
}

// --inspect prints a description of an installer. Packing that description again must give the
// same bytes, and the report must list no problem.
TEST_F(MksetupWithStub, InspectOutputPacksBackToTheSameInstaller) {
  ASSERT_EQ(Build(kFullDescription, stub_).status, kExitOk);
  const std::vector<uint8_t> first = ReadWholeFile(Out());

  const Outcome inspected = Run({"--inspect", Out().string()});
  ASSERT_EQ(inspected.status, kExitOk) << inspected.err;
  EXPECT_NE(inspected.out.find("PackChecksum " + std::to_string(RecordOf(first).PackChecksum()) + ": matches"),
            std::string::npos) << inspected.out;
  EXPECT_EQ(inspected.out.find("# Problem"), std::string::npos);

  // The uninstaller mksetup added is an entry of the description now, whose
  // file lies where its RelPath says.
  fs::copy_file(stub_.parent_path() / "uninstall.exe", dir_.path() / "uninstall.exe");
  const Outcome again = Build(inspected.out, stub_, "inspected.toml");
  ASSERT_EQ(again.status, kExitOk) << again.err << "\n" << inspected.out;
  EXPECT_EQ(ReadWholeFile(Out()), first) << inspected.out;
}

// The uninstaller packed into a product that brings none: the small image
// is an x86-64 stub, and uninstallers of either machine type lie beside it.
class MksetupUninstaller : public Mksetup {
 protected:
  // The stub is an x86-64 image, and uninstall.exe beside it matches that machine.
  // uninstall32.exe, of machine 0x14c, is there only to be named with --uninstaller in the
  // mismatch case.
  void SetUp() override {
    Write("app.bin", "MZ program");
    stub_ = dir_.path() / "stub.exe";
    WriteFileReplacing(stub_, TinyPeImageAs(kStubRole), 0755);
    WriteFileReplacing(dir_.path() / "uninstall.exe", Uninstaller(0x8664, "ours"), 0755);
    WriteFileReplacing(dir_.path() / "uninstall32.exe", Uninstaller(0x14c, "i386"), 0755);
  }

  // A PE image of `machine` with `mark` after it, to tell the files apart.
  static std::vector<uint8_t> Uninstaller(uint16_t machine, const std::string& mark) {
    std::vector<uint8_t> image = TinyPeImageAs(kUninstallerRole);
    // Overwrites the two bytes at offset 0x84 with `machine`, little-endian. The mismatch case
    // expects mksetup to report i386 for an image given 0x14c here.
    WriteUInt16LE(image, 0x84, machine);
    // The mark after the image makes uninstallers of the same machine differ, so the tests can
    // tell which one was packed.
    image.insert(image.end(), mark.begin(), mark.end());
    return image;
  }

  // `options` go between --out and the description, which is always written as product.toml in
  // dir_.
  Outcome BuildWith(const std::string& description, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"--stub", stub_.string(), "--out", Out().string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(Write("product.toml", description).string());
    return Run(args);
  }

  // The packed files of out.exe: their paths and contents.
  std::vector<std::pair<std::string, std::string>> PackedFiles() {
    // Reads the entries from the record and cuts each file's bytes out of the decoded payload by
    // offset and size. Entries that share an offset come back with the same bytes.
    const std::vector<uint8_t> installer = ReadWholeFile(Out());
    const SetupConfig c = RecordOf(installer);
    const std::vector<uint8_t> payload = DecodedPayload(FindRcdataResource(installer, "SETUPPACK").value());
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < c.FileCount(); ++i) {
      const SetupFileEntry e = c.File(i);
      files.emplace_back(e.relPath, std::string(reinterpret_cast<const char*>(payload.data()) + e.offset,
                                                static_cast<size_t>(e.size)));
    }
    return files;
  }

  fs::path stub_;
};

TEST_F(MksetupUninstaller, ADescriptionWithoutOneGetsOursAsTheLastFile) {
  // The uninstaller beside the stub, as a string, to compare with what gets packed.
  const std::string ours(reinterpret_cast<const char*>(Uninstaller(0x8664, "ours").data()),
                         Uninstaller(0x8664, "ours").size());
  // readme.txt reuses app.bin as its source. The package holds the two described files plus the
  // uninstaller that mksetup appends as the third.
  const Outcome outcome = BuildWith(kTop + kFile + FileAt("\\readme.txt"), {});
  ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
  const auto files = PackedFiles();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].first, "\\app.exe");
  EXPECT_EQ(files[2].first, "\\uninstall.exe");
  EXPECT_EQ(files[2].second, ours);

  // Named on the command line instead of beside the stub.
  fs::rename(dir_.path() / "uninstall.exe", dir_.path() / "elsewhere.exe");
  ASSERT_EQ(BuildWith(kTop + kFile, {"--uninstaller", (dir_.path() / "elsewhere.exe").string()}).status, kExitOk);
  EXPECT_EQ(PackedFiles().back(), std::make_pair(std::string("\\uninstall.exe"), ours));
}

TEST_F(MksetupUninstaller, ADescriptionWithItsOwnKeepsIt) {
  Write("own.exe", "the vendor's own uninstaller");
  fs::remove(dir_.path() / "uninstall.exe");  // not needed, so not missed
  const Outcome outcome = BuildWith(kTop + FileAt("\\Uninstall.EXE", "own.exe") + kFile, {});
  ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
  const auto files = PackedFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], std::make_pair(std::string("\\Uninstall.EXE"), std::string("the vendor's own uninstaller")));
  EXPECT_EQ(files[1].first, "\\app.exe");
}

// Each case must fail with kExitError, report its message and leave no output.
TEST_F(MksetupUninstaller, AnUninstallerThatCannotBePackedIsAClearError) {
  const struct {
    const char* name;
    std::string description;
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {"--uninstaller naming a missing file", kTop + kFile, {"--uninstaller", (dir_.path() / "missing.exe").string()},
       "Cannot read \"" + (dir_.path() / "missing.exe").string() + "\": No such file or directory"},
      {"of another machine type than the stub", kTop + kFile, {"--uninstaller", (dir_.path() / "uninstall32.exe").string()},
       "uninstall32.exe\" is built for i386, the stub for x86-64"},
      {"not a program", kTop + kFile, {"--uninstaller", (dir_.path() / "app.bin").string()}, "Not a valid PE image"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = BuildWith(c.description, c.options);
    EXPECT_EQ(outcome.status, kExitError) << c.name;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.name << ": " << outcome.err;
    EXPECT_FALSE(OutputLeft()) << c.name;
  }
}

// Paths on the command line are taken from the working folder, as a shell
// gives them: the uninstaller beside a relative --stub, and a relative
// --uninstaller, for a description in a folder of its own (which is
// searched for the files the description names, never for these).
TEST_F(MksetupUninstaller, RelativePathsAreTakenFromTheWorkingFolder) {
  // The description lies in product/, and its Source "../app.bin" is taken from that folder, so it
  // reaches dir_/app.bin.
  Write("product/product.toml", kTop + FileAt("\\app.exe", "../app.bin"));
  // The two images differ only in their marks, so the packed bytes show which one was used.
  const std::vector<uint8_t> ours = Uninstaller(0x8664, "ours"), signed_ = Uninstaller(0x8664, "signed");
  Write("signed/uninstall-signed.exe", std::string(signed_.begin(), signed_.end()));
  const struct {
    const char* name;
    std::vector<std::string> options;
    // A reference to one of the vectors above, which live until the end of the test.
    const std::vector<uint8_t>& packed;
  } cases[] = {
      {"beside a relative --stub", {}, ours},
      {"a relative --uninstaller", {"--uninstaller", "signed/uninstall-signed.exe"}, signed_},
  };
  // The working folder becomes dir_, so the relative --stub, --out and --uninstaller resolve
  // there; it is restored at the end. Out() is absolute and names the same out.exe.
  const fs::path saved = fs::current_path();
  fs::current_path(dir_.path());
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--stub", "stub.exe", "--out", "out.exe"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("product/product.toml");
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, kExitOk) << c.name << ": " << outcome.err;
    // When the build failed, out.exe is not this case's output, so its files are not compared.
    if (outcome.status != kExitOk) continue;
    EXPECT_EQ(PackedFiles().back(),
              std::make_pair(std::string("\\uninstall.exe"), std::string(c.packed.begin(), c.packed.end())))
        << c.name;
  }
  fs::current_path(saved);
}

// A Source path may separate its folders with backslashes or slashes, on
// every host.
TEST_F(MksetupUninstaller, SourcePathsTakeBackslashesAndSlashes) {
  Write("sub/deeper/a.bin", "first");
  Write("sub/deeper/b.bin", "second");
  // The first Source is a literal string with backslashes and the second uses slashes. Both files
  // must be read, and the uninstaller makes the third entry.
  const Outcome outcome = BuildWith(kTop + "\n[[Files]]\nRelPath = '\\a.bin'\nSource = 'sub\\deeper\\a.bin'\n" +
                                        FileAt("\\b.bin", "sub/deeper/b.bin"),
                                    {});
  ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
  const auto files = PackedFiles();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], std::make_pair(std::string("\\a.bin"), std::string("first")));
  EXPECT_EQ(files[1], std::make_pair(std::string("\\b.bin"), std::string("second")));
}

// An installed mksetup (<prefix>/bin/mksetup) packs the i686 stub installed
// with it (<prefix>/share/setupwizard/i686/setup.exe, and the uninstaller
// beside it) when no --stub is given.
TEST_F(MksetupUninstaller, AnInstalledMksetupFindsItsStub) {
  const fs::path prefix = dir_.path() / "prefix";
  // The installed layout: <prefix>/bin/mksetup finds its stub under
  // <prefix>/share/setupwizard/i686.
  const fs::path installed = prefix / "share" / "setupwizard" / "i686";
  fs::create_directories(installed);
  WriteFileReplacing(installed / "setup.exe", TinyPeImageAs(kStubRole), 0755);
  WriteFileReplacing(installed / "uninstall.exe", Uninstaller(0x8664, "installed"), 0755);
  const fs::path mksetup = prefix / "bin" / "mksetup";
  // DefaultStub works from the path alone, since prefix/bin/mksetup is never created. An empty
  // executable path gives an empty stub path.
  EXPECT_EQ(DefaultStub(mksetup), installed / "setup.exe");
  EXPECT_EQ(DefaultStub({}), fs::path());

  const fs::path description = Write("product.toml", kTop + kFile);
  // With no --stub, the stub is found from the executable path, and the uninstaller packed is the
  // one beside the installed stub.
  Outcome outcome = Run({"--out", Out().string(), description.string()}, false, mksetup);
  ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
  EXPECT_EQ(PackedFiles().back().second, std::string(reinterpret_cast<const char*>(Uninstaller(0x8664, "installed").data()),
                                                     Uninstaller(0x8664, "installed").size()));

  // --stub names another, with its own uninstaller beside it.
  outcome = Run({"--stub", stub_.string(), "--out", Out().string(), description.string()}, false, mksetup);
  ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
  EXPECT_EQ(PackedFiles().back().second, std::string(reinterpret_cast<const char*>(Uninstaller(0x8664, "ours").data()),
                                                     Uninstaller(0x8664, "ours").size()));

  // None installed: the message says where it was looked for.
  fs::remove(Out());
  const fs::path elsewhere = dir_.path() / "elsewhere" / "bin" / "mksetup";
  outcome = Run({"--out", Out().string(), description.string()}, false, elsewhere);
  EXPECT_EQ(outcome.status, kExitError);
  // The message must name exactly the path DefaultStub gives for this executable, where nothing is
  // installed.
  EXPECT_EQ(outcome.err, "mksetup: No stub: none is installed at \"" + DefaultStub(elsewhere).string() +
                             "\"; name one with --stub\n");
  EXPECT_FALSE(OutputLeft());
}

// Packages that mksetup would not write, packed by hand into a small image.
class MksetupInspect : public Mksetup {
 protected:
  // Keeps only the first recordSize bytes of the record: the full kConfigSize unless a test
  // shortens it. Record and payload are each wrapped by DeflateFramed and added as SETUPINI and
  // SETUPPACK to a tiny PE image, which --inspect then reads from out.exe.
  Outcome Inspect(const SetupConfig& config, const std::vector<uint8_t>& payload, size_t recordSize = kConfigSize) {
    std::vector<uint8_t> record(config.bytes().begin(), config.bytes().begin() + static_cast<std::ptrdiff_t>(recordSize));
    const std::vector<uint8_t> installer =
        AddRcdataResources(TinyPeImage(), {{"SETUPINI", DeflateFramed(record)}, {"SETUPPACK", DeflateFramed(payload)}});
    WriteFileReplacing(Out(), installer, 0644);
    return Run({"--inspect", Out().string()});
  }

  // A minimal record holds the three names, one file \a.txt, a file count of 1, and a PackChecksum
  // of 97 + 98 + 99 = 294, the byte sum of the payload "abc".
  static SetupConfig OneFile() {
    SetupConfig config;
    config.SetText(field::kVendorName, "Zentak");
    config.SetText(field::kProductName, "TAVRO-X");
    config.SetText(field::kFolderName, "TAVRO-X");
    config.SetFile(0, {"\\a.txt", 0, 1, 0, 3});
    config.SetInt(field::kFileCount, 1);
    config.SetInt(field::kPackChecksum, 'a' + 'b' + 'c');
    return config;
  }
};

TEST_F(MksetupInspect, SoundPackageExitsZero) {
  // The payload "abc" is 3 bytes summing to 294, equal to PackChecksum, so the exit status is
  // kExitOk.
  const Outcome outcome = Inspect(OneFile(), {'a', 'b', 'c'});
  EXPECT_EQ(outcome.status, kExitOk) << outcome.out;
  EXPECT_NE(outcome.out.find("SETUPPACK: 3 bytes, byte sum 294; PackChecksum 294: matches"), std::string::npos) << outcome.out;
}

TEST_F(MksetupInspect, ChecksumMismatchIsReported) {
  // 'd' is 100, one more than 'c', so the sum is 295 against the stored 294. The report goes to
  // standard output, the verdict to standard error, and the status is kExitDamaged.
  const Outcome outcome = Inspect(OneFile(), {'a', 'b', 'd'});
  EXPECT_EQ(outcome.status, kExitDamaged);
  EXPECT_NE(outcome.out.find("byte sum 295; PackChecksum 294: DOES NOT MATCH"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.err.find("damaged"), std::string::npos);
}

TEST_F(MksetupInspect, RecordProblemsAreListed) {
  SetupConfig config = OneFile();
  // FileIndex 5 with a single file in the table. The printed description still gives the stored
  // value, so FileIndex = 5 appears beside its problem note.
  config.SetShortcut(0, {"App", 5, 0, ""});
  config.SetInt(field::kShortcutCount, 1);
  const Outcome outcome = Inspect(config, {'a', 'b', 'c'});
  EXPECT_EQ(outcome.status, kExitDamaged);
  EXPECT_NE(outcome.out.find("# Problem: Shortcuts[0].FileIndex 5 is outside the file table"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("FileIndex = 5"), std::string::npos) << outcome.out;
}

TEST_F(MksetupInspect, ShortRecordIsReported) {
  // Only 1000 bytes of the record go into SETUPINI; the expected message gives the full record as
  // 207160 bytes.
  const Outcome outcome = Inspect(OneFile(), {'a', 'b', 'c'}, 1000);
  EXPECT_EQ(outcome.status, kExitDamaged);
  EXPECT_NE(outcome.out.find("SETUPINI holds only 1000 of the record's 207160 bytes"), std::string::npos) << outcome.out;
}

TEST_F(MksetupInspect, TextThatIsNotGbkIsMarked) {
  SetupConfig config = OneFile();
  // The text is stored as raw bytes, which the test expects to be reported as not GBK. The
  // description shows the offending byte as U+FFFD and marks the field with a comment line.
  config.SetText(field::kVersionText, "V\xFF");
  const Outcome outcome = Inspect(config, {'a', 'b', 'c'});
  EXPECT_NE(outcome.out.find("# VersionText holds bytes that are not GBK"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find(Utf8(u8"VersionText = \"V\uFFFD\"")), std::string::npos) << outcome.out;
}

// Two inputs that are not installers: a PE image without resources, and a text file that is not a
// PE image at all. Both must exit with kExitError.
TEST_F(Mksetup, InspectingSomethingElseIsAnError) {
  const fs::path image = dir_.path() / "plain.exe";
  WriteFileReplacing(image, TinyPeImage(), 0644);
  Outcome outcome = Run({"--inspect", image.string()});
  EXPECT_EQ(outcome.status, kExitError);
  EXPECT_NE(outcome.err.find("has no SETUPINI resource"), std::string::npos) << outcome.err;

  outcome = Run({"--inspect", Write("notes.txt", "hello").string()});
  EXPECT_EQ(outcome.status, kExitError);
  EXPECT_NE(outcome.err.find("Not a valid PE image"), std::string::npos) << outcome.err;
}

// Products packed into the small image: how the payload is laid out and
// compressed, the same output on any number of threads, the progress line.
// The uninstaller beside it, the last file of every product, is the small
// image too.
class MksetupPacking : public Mksetup {
 protected:
  // Both the stub and the uninstall.exe beside it are tiny images, so the uninstaller ends every
  // payload and its bytes are known to the tests.
  void SetUp() override {
    WriteFileReplacing(Stub(), TinyPeImageAs(kStubRole), 0755);
    WriteFileReplacing(dir_.path() / "uninstall.exe", TinyPeImageAs(kUninstallerRole), 0755);
  }

  fs::path Stub() const { return dir_.path() / "stub.exe"; }

  // Arguments in the usual order: stub, output, then `extra`, then the description last.
  std::vector<std::string> Args(const fs::path& description, const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> args = {"--stub", Stub().string(), "--out", Out().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(description.string());
    return args;
  }

  // The installer that `description` packs into, with `extra` arguments.
  std::vector<uint8_t> Pack(const std::string& description, const std::vector<std::string>& extra = {}) {
    const Outcome outcome = Run(Args(Write("product.toml", description), extra));
    EXPECT_EQ(outcome.status, kExitOk) << outcome.err;
    return ReadWholeFile(Out());
  }
};

// The payload of an installer, whichever its codec.
std::vector<uint8_t> PayloadOf(const std::vector<uint8_t>& installer) {
  return DecodedPayload(FindRcdataResource(installer, "SETUPPACK").value());
}

// Byte vectors become strings so that comparisons print readable failures.
std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST_F(MksetupPacking, SameBytesOnOneThreadAndOnAllCores) {
  // Several of the zlib stream's blocks.
  const std::vector<uint8_t> big = RepetitiveBytes(3 * kZlibBlockSize + 1000);
  Write("big.bin", Text(big));
  Write("app.bin", "MZ program");
  // Each codec row gives the word written as Compression and the codec that the payload's frame
  // must then name.
  for (const CodecRow& codec : kCodecs) {
    const std::string name(codec.word);
    SCOPED_TRACE(name);
    const std::string description = kTop + "Compression = \"" + name + "\"\n" + FileAt("\\big.bin", "big.bin") + kFile;
    // One thread, the default of all cores, and three threads must all give identical installers.
    const std::vector<uint8_t> one = Pack(description, {"--threads", "1"});
    EXPECT_EQ(Pack(description), one) << "on all cores";
    EXPECT_EQ(Pack(description, {"--threads", "3"}), one);

    const std::vector<uint8_t> framed = FindRcdataResource(one, "SETUPPACK").value();
    // The frame of SETUPPACK names the codec the description chose.
    EXPECT_EQ(FramedPayload(std::make_shared<MemoryBytes>(framed)).codec, codec.codec);
    // The payload is the files in description order, big.bin then app.bin, with the uninstaller
    // appended last.
    EXPECT_EQ(Text(PayloadOf(one)), Text(big) + "MZ program" + Text(TinyPeImageAs(kUninstallerRole)));
    EXPECT_EQ(RecordOf(one).PackChecksum(), ByteSum(PayloadOf(one)));
  }
}

// A name as a TOML basic string: the UTF-8 of GBK `gbk`, with its quotes,
// backslashes and control characters escaped.
std::string TomlString(std::string_view gbk) {
  std::string out = "\"";
  for (const char c : Utf8FromGbk(gbk)) {
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      // c is below 0x20 here, so it is non-negative and needs only the four digits. The buffer
      // holds the six characters plus the terminator.
      std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
      out += escaped;
      continue;
    }
    // A quote or a backslash gets a backslash before it, as a TOML basic string requires.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// mksetup refuses a name the programs would not make, naming the place and
// the key, and packs one they make: the same names as the programs' own
// rules are judged by (name_rule_cases.h).
TEST_F(MksetupPacking, RefusesTheNamesTheProgramsWouldNotMake) {
  Write("app.bin", "MZ program");
  using name_cases::NameCase;
  const struct {
    const char* key;
    const char* location;  // where the description below gives it
    bool (*made)(const NameCase&);
  } fields[] = {
      {"VendorName", "product.toml:1: VendorName", [](const NameCase& c) { return c.keyName; }},
      {"ProductName", "product.toml:2: ProductName", [](const NameCase& c) { return c.keyName && c.groupName; }},
      {"FolderName", "product.toml:3: FolderName", [](const NameCase& c) { return c.keyName; }},
      // An empty caption is a missing one.
      {"Caption", "product.toml:10: Shortcuts[0].Caption", [](const NameCase& c) { return c.plainName && *c.name; }},
  };
  // Every name case is tried in each field in turn. Only that field gets the case's name; the
  // others keep a fixed name that is accepted.
  for (const NameCase& c : name_cases::kNameCases) {
    for (const auto& f : fields) {
      const auto value = [&](std::string_view key) { return key == f.key ? TomlString(c.name) : "\"TAVRO-X\""; };
      const std::string description = "VendorName = " + value("VendorName") + "\nProductName = " + value("ProductName") +
                                       "\nFolderName = " + value("FolderName") + "\n" + kFile +
                                       "\n[[Shortcuts]]\nCaption = " + value("Caption") + "\nFileIndex = 0\nPlace = \"both\"\n";
      SCOPED_TRACE(description);
      const Outcome outcome = Run(Args(Write("product.toml", description)));
      // A name the programs make must pack; any other must fail with a message at the field's
      // place.
      if (f.made(c)) {
        EXPECT_EQ(outcome.status, kExitOk) << outcome.err;
      } else {
        EXPECT_EQ(outcome.status, kExitError);
        EXPECT_NE(outcome.err.find(f.location), std::string::npos) << outcome.err;
      }
    }
  }
}

// Entries with the same bytes must share one stored copy, while files that only match in size or
// in their first bytes must not.
TEST_F(MksetupPacking, IdenticalFilesShareTheirBytes) {
  // Sources where the paths put them, so that --inspect's description
  // packs back.
  const struct {
    const char* relPath;
    std::string bytes;
    int32_t offset;  // expected
  } files[] = {
      {"\\a.txt", "same bytes", 0},
      {"\\b\\a copy.txt", "same bytes", 0},
      {"\\c.txt", "same bytez", 10},           // the same size, other bytes
      {"\\empty.txt", "", 20},
      {"\\d.txt", "same bytes and more", 20},  // begins with the same bytes
      {"\\b\\empty.txt", "", 20},
      {"\\e.txt", "same bytes", 0},
  };
  std::string description = kTop;
  for (const auto& f : files) {
    // Each source is written where its RelPath points, with the leading backslash dropped and
    // backslashes turned to slashes. The description gives no Source, so mksetup finds the files
    // there, and so does the description --inspect prints.
    std::string source = std::string(f.relPath).substr(1);
    std::replace(source.begin(), source.end(), '\\', '/');
    Write(source, f.bytes);
    description += "\n[[Files]]\nRelPath = '" + std::string(f.relPath) + "'\n";
  }
  // Stored are 10 + 10 + 19 = 39 bytes. \b\a copy.txt and \e.txt reuse offset 0, and the two empty
  // files and d.txt all begin at 20, the empty ones taking no room.
  const std::vector<uint8_t> installer = Pack(description);
  const SetupConfig record = RecordOf(installer);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(record.File(i).offset, files[i].offset) << files[i].relPath;
    EXPECT_EQ(record.File(i).size, static_cast<int32_t>(files[i].bytes.size())) << files[i].relPath;
  }
  const std::vector<uint8_t> payload = PayloadOf(installer);
  EXPECT_EQ(Text(payload), "same bytessame bytezsame bytes and more" + Text(TinyPeImageAs(kUninstallerRole)));
  EXPECT_EQ(record.PackChecksum(), ByteSum(payload));

  const Outcome inspected = Run({"--inspect", Out().string()});
  EXPECT_EQ(inspected.status, kExitOk) << inspected.out;
  // Two entries reuse the 10 bytes at offset 0, so 20 bytes are stored once. An empty file at 20
  // is listed with its offset but not as sharing.
  for (const char* line : {"# 2 file entries share the bytes of an earlier one (20 bytes stored once)\n",
                           "# Files[1]: 10 bytes at offset 0, the bytes of Files[0]\n",
                           "# Files[5]: 0 bytes at offset 20\n", "# Files[6]: 10 bytes at offset 0, the bytes of Files[0]\n"}) {
    EXPECT_NE(inspected.out.find(line), std::string::npos) << line << inspected.out;
  }
  // Packing the inspected description must give the same installer, with the sharing worked out
  // again.
  EXPECT_EQ(Pack(inspected.out), installer) << inspected.out;
}

TEST_F(MksetupPacking, AProductBeyondTheFixedTablesWithItsPayloadAfterTheImage) {
  // 300 files of other bytes each, as many shortcuts and values.
  std::string description = kTop + "Compression = \"zstd\"\n";
  // Each file holds "file " and its number, so no two files share bytes.
  for (int i = 0; i < 300; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    Write(name, "file " + std::to_string(i));
    description += FileAt("\\" + name, name);
  }
  for (int i = 0; i < 300; ++i) description += "\n[[Shortcuts]]\nCaption = \"s" + std::to_string(i) + "\"\nFileIndex = 1\nPlace = \"group\"\n";
  for (int i = 0; i < 300; ++i) {
    description += "\n[[RegValues]]\nValueName = \"v" + std::to_string(i) + "\"\nKeyPath = '\\K'\nIntValue = " + std::to_string(i) + "\n";
  }
  // With --payload-after-image there is no SETUPPACK resource, and the record tells where the
  // payload lies instead. ReadProductRecord reads this record, and its counts are unsigned.
  const std::vector<uint8_t> installer = Pack(description, {"--payload-after-image"});
  EXPECT_FALSE(FindRcdataResource(installer, "SETUPPACK").has_value());
  const ProductRecord record = ReadProductRecord(FindRcdataResource(installer, "SETUPINI").value());
  // The 300 described files, with the uninstaller appended as entry 300.
  ASSERT_EQ(record.FileCount(), 301u) << "the uninstaller last";
  EXPECT_EQ(record.File(300).relPath, "\\uninstall.exe");
  EXPECT_EQ(record.ShortcutCount(), 300u);
  EXPECT_EQ(record.RegValue(299).intValue, 299);
  ASSERT_TRUE(record.appendedPayload().has_value());
  EXPECT_EQ(record.appendedPayload()->codec, PayloadCodec::kZstd);

  // The body lies at the end of the file, after the image.
  const uint64_t stored = record.appendedPayload()->storedSize;
  // The stored payload is the last storedSize bytes of the installer, so it is cut from the file's
  // end.
  const std::vector<uint8_t> body(installer.end() - static_cast<ptrdiff_t>(stored), installer.end());
  const Payload payload = AppendedPayloadOf(*record.appendedPayload(), std::make_shared<MemoryBytes>(body));
  // The checksum that CheckPayload works out over the appended payload must equal PackChecksum.
  EXPECT_EQ(CheckPayload(payload), record.config.PackChecksum());
  PayloadStream stream(payload);
  const ProductFile last = record.File(299);
  // Skips the bytes of the files before f299.txt in the decoded stream, then reads exactly its
  // size.
  stream.Skip(static_cast<uint64_t>(last.offset));
  std::vector<uint8_t> bytes(static_cast<size_t>(last.size));
  stream.Read(bytes);
  EXPECT_EQ(Text(bytes), "file 299");

  const Outcome inspected = Run({"--inspect", Out().string()});
  EXPECT_EQ(inspected.status, kExitOk) << inspected.out;
  // --inspect notes that this payload could have been a SETUPPACK resource and that the option was
  // used. Its description, packed with the same option, must give the same installer.
  EXPECT_NE(inspected.out.find("# The payload would fit SETUPPACK: packed with --payload-after-image"), std::string::npos)
      << inspected.out;
  EXPECT_EQ(Pack(inspected.out, {"--payload-after-image"}), installer);

  // Without the option the payload, small as it is, stays SETUPPACK.
  const std::vector<uint8_t> inResource = Pack(description);
  EXPECT_TRUE(FindRcdataResource(inResource, "SETUPPACK").has_value());
  EXPECT_EQ(ReadProductRecord(FindRcdataResource(inResource, "SETUPINI").value()).FileCount(), 301u);
}

TEST_F(MksetupPacking, ProgressShowsOnATerminalOnly) {
  Write("app.bin", "MZ program");
  const std::vector<std::string> args = Args(Write("product.toml", kTop + kFile));
  // When standard error is not a terminal, a successful build writes nothing there.
  EXPECT_EQ(Run(args).err, "");
  const Outcome shown = Run(args, true);
  EXPECT_EQ(shown.status, kExitOk);
  // The line starts with a carriage return, so each update overwrites the one before it on a
  // terminal, and the stream must end with a newline.
  EXPECT_NE(shown.err.find("\rmksetup: files 2/2 read (0.0 MB), 0.0 of 0.0 MB compressed, 100 %"), std::string::npos)
      << shown.err;
  EXPECT_EQ(shown.err.back(), '\n');

  // A failure's message begins a line of its own.
  const Outcome failed = Run(Args(Write("product.toml", kTop + kFile + FileAt("\\x.txt", "missing.txt"))), true);
  EXPECT_EQ(failed.status, kExitError);
  EXPECT_NE(failed.err.find("files 1/2 read (0.0 MB)\nmksetup: "), std::string::npos) << failed.err;
}

}  // namespace
}  // namespace setup
