// A product whose files repeat each other's bytes, packed by mksetup with
// those bytes stored once: installed through the wizard, every file comes
// out whole, the copies as well as the first of each.
#include <windows.h>

#include <gtest/gtest.h>

#include <iostream>

#include "package/framing.h"
#include "package/record.h"
#include "package/setup_config.h"
#include "tests/support/probes.h"
#include "tests/support/shell_checks.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_driver.h"
#include "tests/support/wizard_walk.h"
#include "tools/mksetup/pe_resources.h"
#include "win/handles.h"
#include "win/text.h"

namespace {

using namespace testing_support;

// The installer's record.
setup::SetupConfig RecordOf(const std::string& image) {
  const auto framed = setup::FindRcdataResource(
      std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()), "SETUPINI");
  if (!framed) throw std::runtime_error("no SETUPINI");
  return setup::ReadRecord(*framed).config;
}

TEST(DuplicateFiles, EveryCopyIsInstalledWhole) {
  win::ComInit com;
  ASSERT_TRUE(com.ok());
  ScratchFolder run(L"duplicates");
  MoveShellFoldersInto(run.path());
  const std::wstring installer = run.path() + L"\\duplicates-setup.exe";
  const std::wstring packed = ProgramFromEnvironment(L"DUPLICATES_SETUP");
  ASSERT_TRUE(CopyFileW(packed.c_str(), installer.c_str(), FALSE)) << win::Utf8FromWide(packed) << " is not packed";

  // What the product is made of (tests/e2e/duplicates/product.toml): the
  // stub's own bytes twice, a text twice, an empty file twice, a licence.
  const std::string program = ReadFileBytes(StubPath());
  const std::string readme = "TAVRO-X readme: this file is installed twice.\r\n";
  const struct {
    const char* relPath;
    const std::string& bytes;
    int sharesWith;  // the entry whose bytes it shares; -1: its own
  } files[] = {
      {"\\TAVRO-X.exe", program, -1},       {"\\Readme.txt", readme, -1},   {"\\empty.txt", "", -1},
      {"\\bin\\TAVRO-X.exe", program, 0},   {"\\说明\\自述.txt", readme, 1}, {"\\bin\\empty.txt", "", 2},
      {"\\License.txt", "License: the same terms as TAVRO-X.\r\n", -1},
  };
  // The copies point at the bytes of the first.
  const setup::SetupConfig record = RecordOf(ReadFileBytes(installer));
  ASSERT_GE(record.FileCount(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(files[i].relPath);
    ASSERT_EQ(record.File(i).relPath, files[i].relPath);
    if (files[i].sharesWith >= 0) {
      EXPECT_EQ(record.File(i).offset, record.File(files[i].sharesWith).offset);
    }
  }
  EXPECT_GT(program.size(), 512u * 1024) << "the payload should span several blocks of the zlib stream";

  Process wizard = Process::Start(installer, {}, run.path());
  HWND main = WaitForTopLevelWindow(wizard.pid(), kWizardWindowClass);
  WaitForPage(main, 0);
  const std::wstring folder = L"C:\\Program Files\\TAVRO-X";
  WalkOptions options;
  options.screenshotFolder = EnvVar(L"ARTIFACT_DIR");
  options.installFolder = folder;
  EXPECT_EQ(WalkWizard(main, options, std::cout), 0u);

  for (const auto& f : files) {
    SCOPED_TRACE(f.relPath);
    EXPECT_TRUE(ReadFileBytes(folder + win::WideFromGbk(f.relPath)) == f.bytes);
  }
}

}  // namespace
