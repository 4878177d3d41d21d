#pragma once
// The texts both programs show, GBK (every narrow literal is compiled to
// GBK): the wizard's own are in wizard/texts.h, the uninstaller's in
// uninstall/texts.h. A text that is a stored fact (the uninstall
// shortcut's caption) is no window text: it stays with the description of
// an installation (package/installation.h).
namespace setup {

// The buttons both windows have: Cancel, and Finish in its place on the
// last page.
inline constexpr char kCancelButton[] = "取消";
inline constexpr char kFinishButton[] = "完成";

// Another installer or uninstaller of the product runs (the product's
// one-at-a-time guard, package/instance_lock_win.h): shown with MB_OK |
// MB_ICONEXCLAMATION before the program ends.
inline constexpr char kInstanceBusyMessage[] = "安装程序或卸载程序正在运行，请等待其完成后再试。";

// The question before the product's running programs are ended: this
// text, then one program per line (EndProgramsQuestion,
// installed/product_programs_win.h).
inline constexpr char kEndProgramsQuestion[] = "以下程序正在运行，继续将关闭它们，未保存的内容将丢失：";

// The notes after an item that stays, on the uninstaller's finished page
// and in the unattended install's log of an upgrade (installed/
// removal_win.h).
inline constexpr char kAtRestartNote[] = "（重新启动后删除）";
inline constexpr char kNotRemovedNote[] = "（无法删除）";
inline constexpr char kOutsideNote[] = "（不在安装文件夹中，未删除）";

}  // namespace setup
