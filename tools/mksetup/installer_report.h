#pragma once
// What `mksetup --inspect` shows of an installer: its record as a product
// description, whether the payload matches its checksum, and what is wrong
// with the record.
#include <cstdint>
#include <filesystem>
#include <string>

namespace setup {

struct InstallerReport {
  // Comment lines (the payload's size and byte sum against PackChecksum,
  // one line per problem of the record), then the record as a description.
  std::string text;
  // The payload matches PackChecksum, the record is whole and has no problem.
  bool sound = false;
};

// Reads the installer's image (not what follows it) and streams its
// payload, from SETUPPACK or from after the image, once. Throws
// setup::Error when `installer` is not a PE image, lacks SETUPINI or its
// payload, or the record or the payload does not read (a payload after
// the image also when it is cut short or is not the one its record's
// SHA-256 names).
InstallerReport ReportInstaller(const std::filesystem::path& installer);

}  // namespace setup
