#pragma once
// Validation of a record against its payload: the one judgement of a
// record, which start-up, the uninstaller and mksetup share. A writer keeps
// the counts within 256, every shortcut's FileIndex within the file table,
// every file inside the payload and inside the install folder
// (StaysInFolder, package/installation.h), and VendorName, FolderName and
// ProductName each one key name (IsKeyName); a record that breaks one of
// these is damaged and must not be installed from without the user's
// consent, nor removed by the uninstaller.
#include <cstdint>
#include <string>
#include <vector>

#include "package/setup_config.h"

namespace setup {

// Whether the entry's bytes lie wholly inside a payload of `payloadSize`.
bool FileEntryFits(const SetupFileEntry& entry, uint64_t payloadSize);

// One line per problem, naming the field (empty when the record is valid).
// The lines hold no text of the record, only field names and numbers.
std::vector<std::string> FindRecordProblems(const SetupConfig& config, uint64_t payloadSize);

}  // namespace setup
