#pragma once
// The package carried by the running executable: the RCDATA resources
// "SETUPINI" (the framed record) and "SETUPPACK" (the framed payload).
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "package/framing.h"
#include "package/setup_config.h"

namespace setup {

inline constexpr wchar_t kConfigResource[] = L"SETUPINI";
inline constexpr wchar_t kPayloadResource[] = L"SETUPPACK";

// The bytes of an RCDATA resource of the executable's own module, as
// stored. Throws setup::Error when it is missing.
std::span<const uint8_t> OwnResource(const wchar_t* name);

// The running executable's folder, always ending in a backslash. Taken in
// UTF-16, so a folder name that GBK cannot hold works too.
std::wstring ExecutableFolder();

// Writes the SETUPINI bytes, unchanged, to `fileName`, replacing a file of
// that name. Throws setup::Error naming the full path and the system's
// reason when the file cannot be created or written.
void SaveConfigResource(const std::wstring& fileName);

// Start-up's passage of the record through "tmp.cx" beside the executable:
// write, read back, delete. The installer runs elevated from a folder that
// other programs of the user may write (a downloads folder), so the file is
// held open from its creation until it has been read back, through the same
// handle, and others may only read it meanwhile: nobody can swap the record
// under the installer. The errors are those of SaveConfigResource and of
// inflating the record (up to 207160 bytes are taken; a shorter record fills
// only the start of `config`). The file stays behind only when reading it
// back fails. `betweenWriteAndRead`, when given, runs with the file's path
// after the bytes are written and before they are read back (tests).
void UnpackConfigThroughTempFile(SetupConfig& config,
                                 const std::function<void(const std::wstring&)>& betweenWriteAndRead = {});

// The inflated SETUPPACK.
ByteBuffer LoadPayload();

// Tests only: read the package from `module` (an installer loaded as data)
// and take `folder` (ending in a backslash) as the executable's folder.
// Null and empty restore the running executable.
void SetPackageSourceForTesting(void* module, std::wstring folder);

}  // namespace setup
