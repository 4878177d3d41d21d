#pragma once
// The product's programs: every program in its install folder, and the two
// that the wizard ends by name wherever they lie. The uninstaller and the
// engine's cleanup before an upgrade end them before anything is removed,
// and both programs name them first in a question when one runs.
#include <string>
#include <vector>

namespace setup {

// The product's two programs that every step ends by name: the wizard's
// two hidden buttons ("kill up1", "kill up2") and each Next end them.
inline constexpr char kProductProcessName[] = "TAVRO-X.exe";
inline constexpr char kUpdaterProcessName[] = "KMN-D-Up.exe";

// The file names of the product's programs running now (in
// `installFolder`, GBK, or below it, or named as above), each once.
std::vector<std::wstring> RunningProductPrograms(const std::string& installFolder) noexcept;

// Ends the product's running programs and waits for them (at most
// kProcessExitTimeoutMs, shell/process_kill_win.h); false when one of them
// still runs then.
bool EndProductPrograms(const std::string& installFolder) noexcept;

// The question (installed/texts.h) naming `running` (RunningProductPrograms),
// GBK.
std::string EndProgramsQuestion(const std::vector<std::wstring>& running);

}  // namespace setup
