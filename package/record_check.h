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

#include "package/product_record.h"

namespace setup {

// Whether `size` bytes at `offset` lie wholly inside a payload of
// `payloadSize` (a negative offset or size never does).
bool FileEntryFits(int64_t offset, int64_t size, uint64_t payloadSize);

// One line per problem, naming the field (empty when the record is valid).
// The lines hold no text of the record, only field names and numbers. The
// entries are the record's (ProductRecord::File and the like), beyond 256
// too; a fixed table's count above 256 is a problem of its own.
std::vector<std::string> FindRecordProblems(const ProductRecord& record, uint64_t payloadSize);

}  // namespace setup
