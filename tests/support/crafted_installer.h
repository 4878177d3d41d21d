#pragma once
// Crafting installers at run time: a copy of the stub with a package of the
// test's own making, as mksetup would write it, and starting one.
#include <string>
#include <vector>

#include "package/package_builder.h"
#include "package/setup_config.h"
#include "tests/support/process.h"
#include "tools/mksetup/pe_resources.h"

namespace testing_support {

// A small product: vendor, names, version, dates, folder name; no files.
setup::SetupConfig SampleRecord(const std::string& vendor = "TestVendor");

// Removes what an installation of SampleRecord leaves in the registry (its
// vendor key and uninstall entry), so that the next installer asks no
// reinstall question.
void ForgetInstallation();

// The package as the installer's two resources, SETUPINI and SETUPPACK.
std::vector<setup::NamedResource> Resources(const setup::PackageResources& package);

// Writes the stub (StubPath()) with `package` as its SETUPINI and SETUPPACK
// resources to `path`.
void WriteInstaller(const std::wstring& path, const setup::PackageResources& package);

// Writes `stub` (an executable's bytes; empty: the stub, StubPath()) with
// exactly `resources` added to `path`: a resource left out is missing from
// the installer.
void WriteInstallerWith(const std::wstring& path, const std::vector<setup::NamedResource>& resources,
                        const std::string& stub = {});

// Writes an installer to `folder`\setup.exe, as WriteInstaller (or
// WriteInstallerWith) does, and starts it from there with `args`, as a user
// starts one downloaded there: its folder is its working folder, and where
// its "tmp.cx" lands.
Process StartInstallerIn(const std::wstring& folder, const setup::PackageResources& package,
                         const std::wstring& args = {});
Process StartInstallerWith(const std::wstring& folder, const std::vector<setup::NamedResource>& resources,
                           const std::string& stub = {});

// The bytes of a text, for BuildPackage and the resource writer, and back.
std::vector<uint8_t> Bytes(const std::string& text);
std::string Text(const std::vector<uint8_t>& bytes);

}  // namespace testing_support
