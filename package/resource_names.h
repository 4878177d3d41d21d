#pragma once
// The names of an installer's two RCDATA resources, as mksetup writes them
// and the installer finds them; and the mark that tells mksetup our
// programs from any other executable.
namespace setup {

inline constexpr char kConfigResourceName[] = "SETUPINI";    // the framed record
inline constexpr char kPayloadResourceName[] = "SETUPPACK";  // the framed payload

// The RCDATA resource that says which of our programs an executable is
// (assets/setup.rc, assets/uninstall.rc write it): mksetup packs only into
// our installer stub, and packs only our uninstaller.
inline constexpr char kRoleResourceName[] = "SETUPROLE";
inline constexpr char kStubRole[] = "setup stub";
inline constexpr char kUninstallerRole[] = "uninstaller";

}  // namespace setup
