#pragma once
// The names of an installer's two RCDATA resources, as mksetup writes them
// and the installer finds them.
namespace setup {

inline constexpr char kConfigResourceName[] = "SETUPINI";    // the framed record
inline constexpr char kPayloadResourceName[] = "SETUPPACK";  // the framed payload

}  // namespace setup
