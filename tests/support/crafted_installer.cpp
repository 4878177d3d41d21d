/*
 * Builds installers for tests. It takes the stub executable's bytes, or bytes the test passes,
 * adds named RCDATA resources through AddRcdataResources, and writes the result to disk. The Start
 * functions then run that setup.exe with its folder as the working folder. WriteInstaller turns a
 * package into its two resources through Resources and hands them to WriteInstallerWith, which is
 * the one place that writes a file. SampleRecord supplies a product record, and ForgetInstallation
 * deletes the registry keys an installation of that record leaves.
 */
#include "crafted_installer.h"

#include <windows.h>

#include "probes.h"
#include "test_paths.h"

namespace testing_support {

// Product and folder name are both "TAVRO-X", which is the uninstall key ForgetInstallation
// deletes. With the default vendor, the vendor key matches too.
setup::SetupConfig SampleRecord(const std::string& vendor) {
  using namespace setup::field;
  setup::SetupConfig c;
  c.SetText(kAuthorName, vendor);
  c.SetText(kVendorName, vendor);
  c.SetText(kWebSite, "http://www.example.com/");
  c.SetText(kVersionText, "V18.5");
  c.SetText(kReleaseDate, "20131113");
  c.SetText(kProductName, "TAVRO-X");
  c.SetText(kFolderName, "TAVRO-X");
  c.SetText(kIntroText, "一款小巧实用的系统工具。\r\n");
  c.SetText(kInstallDate, "20040201");
  c.SetText(kSecondDate, "20040202");
  c.SetText(kInstallFolder, "H:\\000\\demo");
  return c;
}

// Return values are ignored, so calling this when nothing is installed is harmless. The key names
// are fixed, so a record made with another vendor leaves that vendor's key behind.
void ForgetInstallation() {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\TestVendor");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAVRO-X");
}

std::vector<setup::NamedResource> Resources(const setup::PackageResources& package) {
  // SETUPINI comes first and SETUPPACK second, each holding the package's bytes unchanged.
  return {{"SETUPINI", package.setupIni}, {"SETUPPACK", package.setupPack}};
}

void WriteInstaller(const std::wstring& path, const setup::PackageResources& package) {
  WriteInstallerWith(path, Resources(package));
}

void WriteInstallerWith(const std::wstring& path, const std::vector<setup::NamedResource>& resources,
                        const std::string& stub) {
  // An empty stub text selects the stub file from StubPath(). Bytes and Text convert between the
  // string form the file helpers use and the byte vector the resource writer takes.
  WriteFileBytes(path, Text(setup::AddRcdataResources(Bytes(stub.empty() ? ReadFileBytes(StubPath()) : stub),
                                                      resources)));
}

Process StartInstallerIn(const std::wstring& folder, const setup::PackageResources& package,
                         const std::wstring& args) {
  WriteInstaller(folder + L"\\setup.exe", package);
  // The file is written before the start, so the process always runs the installer just crafted.
  return Process::Start(folder + L"\\setup.exe", args, folder);
}

Process StartInstallerWith(const std::wstring& folder, const std::vector<setup::NamedResource>& resources,
                           const std::string& stub) {
  WriteInstallerWith(folder + L"\\setup.exe", resources, stub);
  // Unlike StartInstallerIn, this starts the installer with no arguments.
  return Process::Start(folder + L"\\setup.exe", {}, folder);
}

// Both conversions copy byte for byte, with no change of encoding.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace testing_support
