// The demo as a vendor ships it signed (tests/support/programs/sign-demo.sh signs
// the uninstaller, packs it, signs the installer, with a throwaway
// certificate): the signed installer installs silently, every file whole,
// and the installed uninstaller is the signed one, byte for byte.
#include <windows.h>

#include <gtest/gtest.h>

#include "package/framing.h"
#include "package/record.h"
#include "package/setup_config.h"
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
  setup::ByteBuffer payload;
};

Package PackageOf(const std::string& installer) {
  const auto record = setup::FindRcdataResource(Span(installer), "SETUPINI");
  const auto payload = setup::FindRcdataResource(Span(installer), "SETUPPACK");
  if (!record || !payload) throw std::runtime_error("the installer carries no package");
  return {setup::ReadRecord(*record).config, setup::DecodeFramed(*payload)};
}

TEST(SignedInstaller, InstallsSilentlyWithItsSignedUninstaller) {
  if (EnvVar(L"SIGNED_SETUP").empty()) GTEST_SKIP() << "SIGNED_SETUP is not set: the demo was not signed for this run";
  const std::wstring installer = ProgramFromEnvironment(L"SIGNED_SETUP");
  const std::wstring uninstaller = ProgramFromEnvironment(L"SIGNED_UNINSTALLER");
  ScratchFolder run(L"signed");
  const std::wstring folder = run.path() + L"\\TAVRO-X";

  Process setup = Process::Start(installer, L"/S /D=" + folder, run.path());
  ASSERT_EQ(setup.WaitForExit(kWindowTimeout * 5), 0u) << "the signed installer's exit status";

  const Package package = PackageOf(ReadFileBytes(installer));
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

}  // namespace
