// mksetup and a vendor's brand: the keys read into the record's extension,
// the installer's own icon and version information read back from its
// resources, a product that brands nothing left byte for byte as before,
// the description's brand errors and the builder's refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "package/brand.h"
#include "package/icon_file.h"
#include "package/product_record.h"
#include "package/resource_names.h"
#include "tests/support/native_files.h"
#include "tools/mksetup/installer_builder.h"
#include "tools/mksetup/mksetup_cli.h"
#include "tools/mksetup/pe_resources.h"
#include "tools/mksetup/version_resource.h"

namespace setup {
namespace {

namespace fs = std::filesystem;
using testing_support::SourceFileBytes;
using testing_support::TinyPeImageAs;
using testing_support::Utf8;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The stub: the small image with our mark, and an icon and version
// information of its own, which a branded product's installer replaces.
std::vector<uint8_t> StubWithIdentity() {
  // The stub's own resources are in language 0x0409 at version 1.0.0.0. The branded installer
  // shows icons in language 0 and version information in 0x0804, so these are replaced, not added
  // to.
  VersionInfo ours;
  ours.fileVersion = ours.productVersion = {1, 0, 0, 0};
  ours.strings = {{u"ProductName", u"Setup wizard"}};
  return ChangeResources(TinyPeImageAs(kStubRole),
                         {{},
                          {},
                          {{kIconResourceType, 1, 0x0409, Bytes("the stub's icon image")},
                           {kIconGroupResourceType, 1, 0x0409, Bytes("the stub's icon group")},
                           {kVersionResourceType, 1, 0x0409, WriteVersionResource(ours)}}});
}

// Each test works in its own temporary folder, and SetUp writes the inputs that the descriptions
// name relative to it.
class MksetupBrand : public testing::Test {
 protected:
  void SetUp() override {
    Write("app.bin", "MZ the vendor's program");
    stub_ = Save("stub.exe", StubWithIdentity());
    uninstaller_ = Save("uninstall.exe", TinyPeImageAs(kUninstallerRole));
    // The licence starts with a byte-order mark and mixes LF and CR LF line ends. The branded test
    // expects the mark dropped and CR LF throughout.
    Write("licence.txt", Utf8(u8"\uFEFF第一条：请阅读。\n第二条：\"同意\"。\r\n"));
    Save("finished.bmp", SourceFileBytes("assets/finished.bmp"));
    Save("licence.jpg", SourceFileBytes("assets/licence.jpg"));
    Save("app.ico", SourceFileBytes("assets/setup.ico"));
  }

  fs::path Write(const std::string& name, const std::string& text) { return Save(name, Bytes(text)); }
  fs::path Save(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = dir_.path() / name;
    fs::create_directories(path.parent_path());
    WriteFileReplacing(path, bytes, 0755);
    return path;
  }

  struct Outcome {
    int status;
    std::string err;
  };
  // Only the exit status and stderr are kept; stdout is discarded.
  Outcome Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunMksetup(args, out, err, false);
    return {status, err.str()};
  }
  // Packs `description` (UTF-8) into `out` (by default out.exe).
  Outcome Build(const std::string& description, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--stub", stub_.string()};
    // The fixture's out.exe is added only when the caller gives no --out of its own.
    if (std::find(extra.begin(), extra.end(), "--out") == extra.end()) extra.insert(extra.end(), {"--out", Out().string()});
    args.insert(args.end(), extra.begin(), extra.end());
    // The description is rewritten to product.toml on each call and passed as the last argument.
    args.push_back(Write("product.toml", description).string());
    return Run(args);
  }
  fs::path Out() const { return dir_.path() / "out.exe"; }

  testing_support::TempDir dir_{"mksetup_brand_test"};
  fs::path stub_, uninstaller_;
};

const std::string kProduct = Utf8(u8R"(VendorName = "绿岭软件"
ProductName = "绿岭加密"
FolderName = "LvLing"
VersionText = "V18.5"
)");

// The RelPath is a literal string, so its backslashes are taken as written.
const std::string kFiles = R"(
[[Files]]
RelPath = '\bin\app.exe'
Source = "app.bin"
)";

// RunAfterInstall spells the packed path in a different case from the RelPath, and the record
// keeps the RelPath's spelling. The licence and picture fields name files written by SetUp.
const std::string kBrandKeys = Utf8(u8R"(SetupTitle = "绿岭加密安装程序"
PresenterLine = "绿岭软件出品"
RightsNotice = "版权所有 2024 绿岭软件"
SiteLabel = "lvling.example"
SiteUrl = "https://lvling.example/"
TutorialText = "查看入门指南"
TutorialUrl = "https://lvling.example/guide?from=setup"
MessageCaption = "绿岭加密"
ReinstallQuestion = "{ProductName} {OldVersion} 已经安装，换成 {NewVersion} 吗？"
ChecksumQuestion = "安装包不完整，继续吗？"
RunAfterInstall = '\BIN\App.EXE'
RunAfterInstallText = "现在运行绿岭加密"
LicenseFile = "licence.txt"
FinishedPicture = "finished.bmp"
Icon = "app.ico"
)");

TEST_F(MksetupBrand, ABrandedProductCarriesItsBrandAndNamesItselfTheVendors) {
  const Outcome outcome = Build(kProduct + kBrandKeys + kFiles);
  ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
  const std::vector<uint8_t> installer = ReadWholeFile(Out());

  // The brand comes from the record in the SETUPINI RCDATA resource.
  const Brand brand = ReadProductRecord(FindRcdataResource(installer, "SETUPINI").value()).brand;
  EXPECT_EQ(brand.Text(BrandText::kSetupTitle), "绿岭加密安装程序");
  EXPECT_EQ(brand.Text(BrandText::kMessageCaption), "绿岭加密");
  EXPECT_EQ(brand.Text(BrandText::kReinstallQuestion), "{ProductName} {OldVersion} 已经安装，换成 {NewVersion} 吗？");
  // The packed file's RelPath as the table spells it.
  EXPECT_EQ(brand.Text(BrandText::kRunAfterInstall), "\\bin\\app.exe");
  // UTF-8 without its byte-order mark, in GBK with CR LF line ends.
  EXPECT_EQ(brand.Text(BrandText::kLicenseText), "第一条：请阅读。\r\n第二条：\"同意\"。\r\n");
  EXPECT_EQ(std::vector<uint8_t>(brand.Picture(BrandPicture::kFinished).begin(), brand.Picture(BrandPicture::kFinished).end()),
            SourceFileBytes("assets/finished.bmp"));
  EXPECT_EQ(brand.Find(BrandText::kLicenseUrl), nullptr);  // worked out from the site
  EXPECT_TRUE(brand.Picture(BrandPicture::kLicense).empty());

  // The icon: every image of the file from ID 1, their group as the
  // window's icon; the stub's are gone.
  const std::vector<uint8_t> ico = SourceFileBytes("assets/setup.ico");
  const std::vector<IconImage> images = ReadIconFile(ico);
  // The icon group directory is built with its images numbered from 1, matching IDs 1 to 3 below.
  EXPECT_EQ(FindNumberedResource(installer, kIconGroupResourceType, 1), IconGroupDirectory(images, 1));
  EXPECT_EQ(NumberedResources(installer, kIconGroupResourceType), (std::vector<ResourceIdLanguages>{{1, {0}}}));
  EXPECT_EQ(NumberedResources(installer, kIconResourceType),
            (std::vector<ResourceIdLanguages>{{1, {0}}, {2, {0}}, {3, {0}}}));
  for (uint32_t id = 1; id <= 3; ++id) {
    EXPECT_EQ(FindNumberedResource(installer, kIconResourceType, id),
              std::vector<uint8_t>(images[id - 1].bytes.begin(), images[id - 1].bytes.end()));
  }

  // The version information, in Chinese, in place of the stub's.
  EXPECT_EQ(NumberedResources(installer, kVersionResourceType), (std::vector<ResourceIdLanguages>{{1, {0x0804}}}));
  const VersionInfo version = ReadVersionResource(FindNumberedResource(installer, kVersionResourceType, 1).value());
  // "V18.5" yields 18.5.0.0. The next test shows that text with more after the numbers yields
  // zeros.
  EXPECT_EQ(version.fileVersion, (VersionNumbers{18, 5, 0, 0}));
  EXPECT_EQ(version.productVersion, (VersionNumbers{18, 5, 0, 0}));
  EXPECT_EQ(version.language, 0x0804);
  EXPECT_EQ(version.codePage, 1200);
  // FileDescription is the product name followed by " 安装程序", and LegalCopyright is RightsNotice.
  const std::vector<std::pair<std::u16string, std::u16string>> strings = {
      {u"CompanyName", u"绿岭软件"},      {u"FileDescription", u"绿岭加密 安装程序"},
      {u"FileVersion", u"18.5.0.0"},    {u"LegalCopyright", u"版权所有 2024 绿岭软件"},
      {u"ProductName", u"绿岭加密"},      {u"ProductVersion", u"V18.5"}};
  EXPECT_EQ(version.strings, strings);
  // Still our stub, so that it can be packed again.
  EXPECT_EQ(FindRcdataResource(installer, kRoleResourceName), Bytes(kStubRole));
}

TEST_F(MksetupBrand, VersionNumbersComeFromTheVersionTextWhereItParses) {
  const struct {
    std::string versionText;
    VersionNumbers numbers;
    std::u16string fileVersion, productVersion;
  } cases[] = {
      {"2.0.1.7", {2, 0, 1, 7}, u"2.0.1.7", u"2.0.1.7"},
      {Utf8(u8"V18.5 正式版"), {0, 0, 0, 0}, u"0.0.0.0", u"V18.5 正式版"},
      {"", {0, 0, 0, 0}, u"0.0.0.0", u"0.0.0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.versionText);
    const std::string description = "VendorName = \"V\"\nProductName = \"P\"\nFolderName = \"F\"\nVersionText = \"" +
                                    c.versionText + "\"\nSetupTitle = \"T\"\n" + kFiles;
    ASSERT_EQ(Build(description).status, kExitOk);
    const VersionInfo version =
        ReadVersionResource(FindNumberedResource(ReadWholeFile(Out()), kVersionResourceType, 1).value());
    EXPECT_EQ(version.fileVersion, c.numbers);
    EXPECT_EQ(*version.Find(u"FileVersion"), c.fileVersion);
    EXPECT_EQ(*version.Find(u"ProductVersion"), c.productVersion);
    EXPECT_EQ(version.Find(u"LegalCopyright"), nullptr);  // no rights notice set
  }
}

TEST_F(MksetupBrand, AProductThatBrandsNothingIsPackedAsBefore) {
  const Outcome outcome = Build(kProduct + kFiles);
  ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
  const std::vector<uint8_t> installer = ReadWholeFile(Out());
  const std::vector<uint8_t> record = FindRcdataResource(installer, "SETUPINI").value();
  // The record alone, no extension; the stub's icon and version untouched:
  // the two resources put into the stub are all that differs from it.
  const ProductRecord product = ReadProductRecord(record);
  // An inflated size of kConfigSize means the record has no extension after the configuration.
  EXPECT_EQ(product.record.inflatedSize, kConfigSize);
  EXPECT_EQ(record, FrameRecord(product.record.config));
  // Adding the same two RCDATA resources to the stub again must reproduce the installer byte for
  // byte.
  EXPECT_EQ(installer, AddRcdataResources(ReadWholeFile(stub_), {{"SETUPINI", record},
                                                                 {"SETUPPACK", FindRcdataResource(installer, "SETUPPACK").value()}}));
}

TEST_F(MksetupBrand, InspectShowsTheBrandAndPacksBackWithItsFiles) {
  ASSERT_EQ(Build(kProduct + kBrandKeys + kFiles).status, kExitOk);
  const std::vector<uint8_t> first = ReadWholeFile(Out());
  std::ostringstream out, err;
  ASSERT_EQ(RunMksetup({"--inspect", Out().string()}, out, err, false), kExitOk) << err.str();
  const std::string inspected = out.str();
  // Settings that cannot be written back as keys appear as lines starting with "#", such as the
  // version information, the picture and the icon.
  for (const std::string& line :
       {Utf8(u8"MessageCaption = \"绿岭加密\"\n"), std::string("RunAfterInstall = '\\bin\\app.exe'\n"),
        Utf8(u8"# Version information: 18.5.0.0, \"绿岭软件\", \"绿岭加密\", \"绿岭加密 安装程序\"\n"),
        std::string("# FinishedPicture: a BMP of 48 x 48 pixels, 6966 bytes (give the file to pack again)\n"),
        std::string("# Icon: an icon file of 3 images")}) {
    EXPECT_NE(inspected.find(line), std::string::npos) << line << "\n" << inspected;
  }
  // With the files given again (and the uninstaller mksetup added lying
  // where its entry says), the same installer.
  const std::string files = "LicenseFile = \"licence.txt\"\nFinishedPicture = \"finished.bmp\"\nIcon = \"app.ico\"\n";
  Save("bin/app.exe", Bytes("MZ the vendor's program"));
  // The file keys are put before the inspected text, which shows them only in "#" lines.
  ASSERT_EQ(Build(files + inspected).status, kExitOk);
  EXPECT_EQ(ReadWholeFile(Out()), first) << inspected;
}

TEST_F(MksetupBrand, BrandErrorsNameTheKeyAndLeaveNoOutput) {
  Write("notes.txt", Utf8(u8"第一行\n第二行 😀\n"));
  // This is a PNG signature followed by two zero bytes.
  Save("picture.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
  const struct {
    const char* name;
    std::string keys;  // UTF-8, before the files
    std::string message;
  } cases[] = {
      {"a text GBK cannot hold", Utf8(u8"SetupTitle = \"安装 😀\"\n"),
       Utf8(u8"product.toml:5: SetupTitle holds the character \"😀\" (U+1F600), which GBK cannot hold")},
      {"a text too long", "PresenterLine = \"" + std::string(2049, 'x') + "\"\n", "PresenterLine is 2049 bytes long in GBK; at most 2048 fit"},
      {"a site address without its slash", "SiteUrl = \"https://lvling.example\"\n", "product.toml:5: SiteUrl must end in \"/\""},
      {"a licence address that is no web address", "LicenseUrl = 'C:\\licence.txt'\n", "LicenseUrl must be a web address"},
      {"a misspelt placeholder", "ReinstallQuestion = \"{ProductNmae}?\"\n",
       "ReinstallQuestion holds {ProductNmae}, which is no placeholder"},
      {"a program that is not packed", "RunAfterInstall = '\\bin\\other.exe'\n",
       "RunAfterInstall \"\\bin\\other.exe\" names no packed file"},
      {"a program that is no program", "RunAfterInstall = '\\readme.txt'\n", "RunAfterInstall \"\\readme.txt\" names no program"},
      {"a brand key of the wrong type", "SetupTitle = 5\n", "SetupTitle must be a string"},
      {"a misspelt brand key", "SetupTitel = \"x\"\n", "SetupTitel is not a known key"},
      {"the licence twice", "LicenseFile = \"licence.txt\"\nLicensePicture = \"licence.jpg\"\n",
       "LicensePicture and LicenseFile cannot both be given"},
      {"a file key without a file", "Icon = \"\"\n", "product.toml:5: Icon is empty"},
      {"a missing file", "Icon = \"missing.ico\"\n", "product.toml:5: Icon: Cannot read"},
      {"a PNG picture", "FinishedPicture = \"picture.png\"\n",
       "product.toml:5: FinishedPicture \"picture.png\": it is a PNG picture"},
      {"a picture that is an icon", "LicensePicture = \"app.ico\"\n", "not a picture the installer shows"},
      {"an icon that is a picture", "Icon = \"licence.jpg\"\n", "Icon \"licence.jpg\": it is not an icon file"},
      {"a licence text GBK cannot hold, by its line", "LicenseFile = \"notes.txt\"\n",
       Utf8(u8"product.toml:5: LicenseFile \"notes.txt\":2: holds the character \"😀\"")},
  };
  // The file holds only a space and a line end. It is used by the last check, not by the loop.
  Write("empty.txt", " \r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The earlier output is removed so that the check for its absence proves this build wrote
    // nothing.
    fs::remove(Out());
    // A second packed file, "\readme.txt", lets RunAfterInstall name a file that is packed but is
    // no program.
    const Outcome outcome = Build(kProduct + c.keys + kFiles + "\n[[Files]]\nRelPath = '\\readme.txt'\nSource = \"app.bin\"\n");
    EXPECT_EQ(outcome.status, kExitError);
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(Out()));
  }
  // Only the message is checked for the blank licence; the exit status is not.
  const Outcome blank = Build(kProduct + "LicenseFile = \"empty.txt\"\n" + kFiles);
  EXPECT_NE(blank.err.find("LicenseFile \"empty.txt\" holds no text"), std::string::npos) << blank.err;
}

TEST_F(MksetupBrand, TheBuilderRefusesToHarmTheVendorsFiles) {
  const fs::path plain = Save("plain.exe", testing_support::TinyPeImage());
  const fs::path link = dir_.path() / "link-to-stub.exe";
  // A link to the stub tests --out naming the stub by another name.
  fs::create_symlink(stub_, link);
  const struct {
    const char* name;
    std::vector<std::string> args;  // after --stub STUB
    std::string message;
  } cases[] = {
      {"a stub that is not ours", {"--stub", plain.string()}, "Stub \"" + plain.string() + "\" is not our setup stub"},
      {"our uninstaller as the stub", {"--stub", uninstaller_.string()}, "is not our setup stub"},
      {"an uninstaller that is not ours", {"--uninstaller", plain.string()},
       "Uninstaller \"" + plain.string() + "\" is not our uninstaller"},
      {"our stub as the uninstaller", {"--uninstaller", stub_.string()}, "is not our uninstaller"},
      {"--out naming the stub", {"--out", stub_.string()}, "--out \"" + stub_.string() + "\" names the stub"},
      {"--out naming the stub by a link", {"--out", link.string()}, "names the stub"},
      {"--out naming the stub by another path", {"--out", (dir_.path() / "." / "stub.exe").string()}, "names the stub"},
      {"--out naming the uninstaller beside the stub", {"--out", uninstaller_.string()}, "names the uninstaller"},
      {"--out naming the uninstaller given", {"--uninstaller", plain.string(), "--out", plain.string()},
       "names the uninstaller"},
      {"--out naming the description", {"--out", (dir_.path() / "product.toml").string()}, "names the description"},
      {"an output folder that does not exist", {"--out", (dir_.path() / "no such folder" / "out.exe").string()},
       "The output folder \"" + (dir_.path() / "no such folder").string() + "\" does not exist"},
  };
  // These copies let each case prove that the stub and the uninstaller are left untouched.
  const std::vector<uint8_t> stubBefore = ReadWholeFile(stub_), uninstallerBefore = ReadWholeFile(uninstaller_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    const Outcome outcome = [&] {
      // Build always puts the fixture's stub first, so the cases that swap the stub assemble the
      // arguments by hand.
      if (args[0] != "--stub") return Build(kProduct + kFiles, args);
      std::vector<std::string> full = {"--stub", args[1], "--out", Out().string(),
                                       Write("product.toml", kProduct + kFiles).string()};
      return Run(full);
    }();
    EXPECT_EQ(outcome.status, kExitError);
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(Out()));
    EXPECT_EQ(ReadWholeFile(stub_), stubBefore);
    EXPECT_EQ(ReadWholeFile(uninstaller_), uninstallerBefore);
  }
}

}  // namespace
}  // namespace setup
