// Signed installers, as a vendor makes them with osslsigncode and a
// throwaway certificate: sign the uninstaller, pack it, sign the installer.
// The signature verifies, mksetup still reads the installer, the packed
// uninstaller keeps its own signature, and packing a signed installer again
// as a stub leaves nothing of the old signature.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "tests/support/decoded_payload.h"
#include "tests/support/native_files.h"
#include "tools/mksetup/installer_builder.h"
#include "tools/mksetup/mksetup_cli.h"
#include "package/pe_image.h"
#include "tools/mksetup/pe_resources.h"

namespace setup {
namespace {

namespace fs = std::filesystem;
using testing_support::HaveTool;
using testing_support::RunCommand;
using testing_support::StubOfBuild;
using testing_support::TempDir;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class SignedInstaller : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    stub_ = StubOfBuild(GetParam());
    if (!fs::exists(stub_)) GTEST_SKIP() << stub_ << " is not built yet";
    if (!HaveTool("osslsigncode") || !HaveTool("openssl")) {
      GTEST_SKIP() << "osslsigncode or openssl is not installed (scripts/setup-deps.sh installs them)";
    }
    // A self-signed code-signing certificate, valid for a day.
    ASSERT_EQ(RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj '/CN=Throwaway Test Vendor'"
                         " -addext extendedKeyUsage=codeSigning -keyout " + Quoted(At("key.pem")) +
                         " -out " + Quoted(At("cert.pem")))
                  .status,
              0);
    const std::string description =
        "VendorName = \"Signer\"\nProductName = \"Signed\"\nFolderName = \"Signed\"\n"
        "\n[[Files]]\nRelPath = '\\app.txt'\nSource = \"app.txt\"\n";
    WriteFileReplacing(At("app.txt"), Bytes("the product's only file\n"), 0644);
    WriteFileReplacing(At("product.toml"), Bytes(description), 0644);
  }

  fs::path At(const std::string& name) const { return dir_.path() / name; }

  static std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

  // osslsigncode's status for signing `in` into `out` with the throwaway key.
  int Sign(const fs::path& in, const fs::path& out) {
    return RunCommand("osslsigncode sign -certs " + Quoted(At("cert.pem")) + " -key " + Quoted(At("key.pem")) +
                      " -n 'Signed product' -h sha256 -in " + Quoted(in) + " -out " + Quoted(out))
        .status;
  }

  // Whether osslsigncode verifies `file` against the throwaway certificate.
  bool Verifies(const fs::path& file) {
    return RunCommand("osslsigncode verify -CAfile " + Quoted(At("cert.pem")) + " -in " + Quoted(file)).status == 0;
  }

  struct Outcome {
    int status;
    std::string out, err;
  };
  static Outcome Mksetup(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunMksetup(args, out, err);
    return {status, out.str(), err.str()};
  }

  // Packs the product into `out` from `stub` with `uninstaller`.
  void Pack(const fs::path& stub, const fs::path& uninstaller, const fs::path& out) {
    const Outcome packed = Mksetup({"--stub", stub.string(), "--uninstaller", uninstaller.string(), "--out",
                                    out.string(), At("product.toml").string()});
    ASSERT_EQ(packed.status, kExitOk) << packed.err;
  }

  fs::path Uninstaller() const { return stub_.parent_path() / "uninstall.exe"; }

  // The vendor's steps: the uninstaller signed, packed, the installer signed.
  void SignAsAVendorDoes() {
    ASSERT_EQ(Sign(Uninstaller(), At("uninstall-signed.exe")), 0);
    Pack(stub_, At("uninstall-signed.exe"), At("setup.exe"));
    ASSERT_EQ(Sign(At("setup.exe"), At("setup-signed.exe")), 0);
  }

  fs::path stub_;
  TempDir dir_{"signing_test"};
};

TEST_P(SignedInstaller, VerifiesAndMksetupStillReadsIt) {
  SignAsAVendorDoes();
  EXPECT_TRUE(Verifies(At("uninstall-signed.exe")));
  EXPECT_TRUE(Verifies(At("setup-signed.exe")));
  EXPECT_FALSE(Verifies(At("setup.exe"))) << "the unsigned installer must not verify";

  // --inspect sees the same package in the signed installer as before
  // (after its first line, which names the file).
  const auto report = [&](const char* name) {
    const Outcome inspected = Mksetup({"--inspect", At(name).string()});
    EXPECT_EQ(inspected.status, kExitOk) << name << ": " << inspected.err;
    return inspected.out.substr(inspected.out.find('\n'));
  };
  EXPECT_EQ(report("setup-signed.exe"), report("setup.exe"));

  // The uninstaller is the payload's last file, its signature with it.
  const std::vector<uint8_t> installer = ReadWholeFile(At("setup-signed.exe"));
  const std::vector<uint8_t> payload = testing_support::DecodedPayload(FindRcdataResource(installer, "SETUPPACK").value());
  const std::vector<uint8_t> uninstaller = ReadWholeFile(At("uninstall-signed.exe"));
  ASSERT_GE(payload.size(), uninstaller.size());
  EXPECT_TRUE(std::equal(uninstaller.begin(), uninstaller.end(), payload.data() + payload.size() - uninstaller.size()));
}

// A payload after the image: the signature is appended after it, the
// installer verifies, and the payload still reads (its SHA-256 checked).
TEST_P(SignedInstaller, APayloadAfterTheImageStaysReadable) {
  const Outcome packed = Mksetup({"--stub", stub_.string(), "--uninstaller", Uninstaller().string(), "--out",
                                  At("setup.exe").string(), "--payload-after-image", At("product.toml").string()});
  ASSERT_EQ(packed.status, kExitOk) << packed.err;
  ASSERT_EQ(Sign(At("setup.exe"), At("setup-signed.exe")), 0);
  EXPECT_TRUE(Verifies(At("setup-signed.exe")));
  const Outcome before = Mksetup({"--inspect", At("setup.exe").string()});
  const Outcome after = Mksetup({"--inspect", At("setup-signed.exe").string()});
  EXPECT_EQ(after.status, kExitOk) << after.err;
  EXPECT_NE(after.out.find("its SHA-256 matches the record's"), std::string::npos) << after.out;
  EXPECT_EQ(after.out.substr(after.out.find('\n')), before.out.substr(before.out.find('\n')));
}

// A signed installer used as a stub: the signature goes cleanly (the
// result is what the unsigned installer gives), and the checksum is right.
TEST_P(SignedInstaller, PackingItAgainDropsTheSignature) {
  SignAsAVendorDoes();
  Pack(At("setup-signed.exe"), Uninstaller(), At("again.exe"));
  Pack(At("setup.exe"), Uninstaller(), At("again-from-unsigned.exe"));

  const std::vector<uint8_t> again = ReadWholeFile(At("again.exe"));
  const pe::PeHeaders pe = pe::ReadPeHeaders(again);
  EXPECT_EQ(pe.Directory(pe::kSecurityDirectory).rva, 0u);
  EXPECT_EQ(pe.Directory(pe::kSecurityDirectory).size, 0u);
  EXPECT_EQ(ReadUInt32LE(again, pe.CheckSumAt()), pe::PeChecksum(again, pe.CheckSumAt()));
  EXPECT_TRUE(again == ReadWholeFile(At("again-from-unsigned.exe"))) << "bytes of the old signature stayed";
  EXPECT_FALSE(Verifies(At("again.exe")));
  EXPECT_EQ(Mksetup({"--inspect", At("again.exe").string()}).status, kExitOk);
}

INSTANTIATE_TEST_SUITE_P(Stubs, SignedInstaller, testing::Values("win64", "win32"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace setup
