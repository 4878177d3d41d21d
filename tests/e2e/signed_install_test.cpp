// The demo as a vendor ships it signed (tests/support/programs/sign-demo.sh signs
// the uninstaller, packs it, signs the installer, with a throwaway
// certificate): the signed installer installs silently, every file whole,
// and the installed uninstaller is the signed one, byte for byte; so does
// the installer whose payload follows its image, with the signature after
// the payload.
#include <windows.h>

#include <gtest/gtest.h>

#include "package/record.h"
#include "package/setup_config.h"
#include "tests/support/decoded_payload.h"
#include "tests/support/probes.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_driver.h"
#include "tools/mksetup/pe_resources.h"
#include "win/text.h"

namespace {

using namespace testing_support;

std::span<const uint8_t> Span(const std::string& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// The record and the payload an installer carries.
struct Package {
  setup::SetupConfig record;
  std::vector<uint8_t> payload;
};

Package PackageOf(const std::string& installer) {
  const auto record = setup::FindRcdataResource(Span(installer), "SETUPINI");
  const auto payload = setup::FindRcdataResource(Span(installer), "SETUPPACK");
  if (!record || !payload) throw std::runtime_error("the installer carries no package");
  return {setup::ReadRecord(*record).config, DecodedPayload(*payload)};
}

// Installs `installer` silently into a scratch folder; every file as the
// signed demo's package holds it, the uninstaller the signed one.
void ExpectInstalledWhole(const std::wstring& installer) {
  const std::wstring uninstaller = ProgramFromEnvironment(L"SIGNED_UNINSTALLER");
  ScratchFolder run(L"signed");
  const std::wstring folder = run.path() + L"\\TAVRO-X";

  Process setup = Process::Start(installer, L"/S /D=" + folder, run.path());
  ASSERT_EQ(setup.WaitForExit(kWindowTimeout * 5), 0u) << "the signed installer's exit status";

  const Package package = PackageOf(ReadFileBytes(ProgramFromEnvironment(L"SIGNED_SETUP")));
  const int count = package.record.FileCount();
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; ++i) {
    const setup::SetupFileEntry file = package.record.File(i);
    SCOPED_TRACE(win::Utf8FromGbk(file.relPath));
    const std::string installed = ReadFileBytes(folder + win::WideFromGbk(file.relPath));
    const auto packed = std::span(package.payload.data(), package.payload.size()).subspan(
        static_cast<size_t>(file.offset), static_cast<size_t>(file.size));
    EXPECT_TRUE(std::ranges::equal(Span(installed), packed)) << "installed differently from the package";
  }
  EXPECT_TRUE(ReadFileBytes(folder + L"\\uninstall.exe") == ReadFileBytes(uninstaller))
      << "the installed uninstaller is not the signed one";
}

TEST(SignedInstaller, InstallsSilentlyWithItsSignedUninstaller) {
  if (EnvVar(L"SIGNED_SETUP").empty()) GTEST_SKIP() << "SIGNED_SETUP is not set: the demo was not signed for this run";
  ExpectInstalledWhole(ProgramFromEnvironment(L"SIGNED_SETUP"));
}

TEST(SignedInstaller, APayloadAfterTheImageInstallsWithTheSignatureAfterIt) {
  if (EnvVar(L"SIGNED_AFTER_SETUP").empty()) GTEST_SKIP() << "SIGNED_AFTER_SETUP is not set: the demo was not signed";
  ExpectInstalledWhole(ProgramFromEnvironment(L"SIGNED_AFTER_SETUP"));
}

}  // namespace
