#pragma once
// Installs a package of the test's own making with the engine, as the
// wizard would but without a window: every file-error notice fails the
// test. Header-only, so that only the tests that install link the engine.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "install/install_engine.h"
#include "package/package_builder.h"
#include "package/record.h"
#include "package/setup_config.h"
#include "tests/support/decoded_payload.h"

namespace testing_support {

inline void InstallQuietly(const setup::PackageResources& package) {
  const setup::Record record = setup::ReadRecord(package.setupIni);
  const std::vector<uint8_t> payload = DecodedPayload(package.setupPack);
  struct : setup::InstallView {
    void ShowStep(setup::InstallStep) override {}
    void ShowFileName(const std::string&) override {}
    void HideFileName() override {}
    void SetProgress(int) override {}
    void ReportFileError(const std::string& t) override { ADD_FAILURE() << t; }
  } quiet;
  setup::InstallProduct({record.config, setup::StoredPayload(payload), package.setupIni}, quiet);
  // The engine leaves the process in the group folder; the uninstaller is a
  // process of its own, and must be free to remove that folder.
  SetCurrentDirectoryW(L"C:\\");
}

}  // namespace testing_support
