/*
 * Runs mksetup's command line: the arguments are parsed into Options, then usage or versions are
 * printed, an installer is inspected, or one is built. A command line that does not parse prints
 * the error and the usage and returns kExitUsage. Inspect returns kExitDamaged for an unsound
 * package. Any exception from inspecting or building ends the progress line, is printed and gives
 * kExitError. The progress line is handed to the build only when stderr is a terminal.
 */
#include "tools/mksetup/mksetup_cli.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>

#include <zlib.h>
#include <zstd.h>

#include "base/error.h"
#include "base/strings.h"
#include "tools/mksetup/installer_builder.h"
#include "tools/mksetup/installer_report.h"

namespace setup {
namespace {

// Set by the build: the version, and the folder of the installed stubs
// relative to the installed mksetup's folder.
constexpr char kVersion[] = MKSETUP_VERSION;
// The default stub is <program folder>/<this>/i686/setup.exe, normalized.
constexpr char kStubsFromProgram[] = MKSETUP_STUBS_FROM_PROGRAM;
constexpr char kDefaultMachine[] = "i686";

constexpr char kUsage[] =
    "Usage: mksetup [--stub STUB] --out OUT [--search-dir DIR]... [--uninstaller PATH]\n"
    "                [--threads N] [--payload-after-image] DESCRIPTION\n"
    "       mksetup --inspect INSTALLER\n"
    "       mksetup --version\n"
    "\n"
    "Packs the product that DESCRIPTION (TOML, UTF-8) describes into a copy of\n"
    "the installer STUB (default: the i686 stub installed with mksetup),\n"
    "written to OUT. Source files are looked for in the description's folder,\n"
    "then in each DIR. A description that packs no \\uninstall.exe gets the\n"
    "uninstaller PATH (default: uninstall.exe beside STUB, which must be of the\n"
    "stub's machine type) as its last file. The payload is compressed on N\n"
    "threads (default: one for each core); the output is the same for any N.\n"
    "A payload of more than 64 MiB compressed lies after the image instead of in\n"
    "its resource; --payload-after-image puts a smaller one there too.\n"
    "--inspect prints the package of INSTALLER as a description and whether its\n"
    "payload matches the checksum (exit status 3 when it does not, or when the\n"
    "record has problems). --version prints mksetup's version and those of the\n"
    "compressors it uses.\n";

struct Options {
  // Held as optionals so that once() can tell a repeated option from a first one.
  std::optional<std::string> stub, out, inspect, description, uninstaller;
  std::vector<std::string> searchDirs;
  unsigned threads = 0;
  bool help = false;
  bool payloadAfterImage = false;
  bool version = false;
};

// Throws setup::Error for a command line that does not parse.
Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Taking the value advances i, so the value is never read as an option: "--out --stub" makes
    // "--stub" the output path.
    const auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw Error(arg + " needs a value");
      return args[++i];
    };
    const auto once = [&](std::optional<std::string>& slot) {
      if (slot) throw Error(arg + " is given twice");
      slot = value();
    };
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--stub") {
      once(o.stub);
    } else if (arg == "--out") {
      once(o.out);
    } else if (arg == "--inspect") {
      once(o.inspect);
    } else if (arg == "--uninstaller") {
      once(o.uninstaller);
    } else if (arg == "--payload-after-image") {
      o.payloadAfterImage = true;
    } else if (arg == "--search-dir") {
      o.searchDirs.push_back(value());
    } else if (arg == "--threads") {
      const std::string n = value();
      // At most four digits keeps stoi from overflowing; "0" and "0000" both parse to zero and are
      // refused, so an explicit count runs from 1 to 9999 and 0 stays the unset default.
      if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos || std::stoi(n) == 0) {
        throw Error("--threads needs a number from 1 to 9999, not \"" + n + "\"");
      }
      o.threads = static_cast<unsigned>(std::stoi(n));
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw Error("unknown option " + arg);
    } else if (o.description) {
      throw Error("more than one description: " + *o.description + ", " + arg);
    } else {
      o.description = arg;
    }
  }
  // --help wins over every other argument, even conflicting ones.
  if (o.help) return o;
  // Any packing option counts, a nonzero thread count included.
  const bool packing =
      o.stub || o.out || o.description || o.uninstaller || o.threads || !o.searchDirs.empty() || o.payloadAfterImage;
  if (o.version) {
    if (packing || o.inspect) throw Error("--version takes no other argument");
  } else if (o.inspect) {
    if (packing) throw Error("--inspect takes no other argument");
  } else if (!o.out || !o.description) {
    throw Error("--out and a description are needed");
  }
  return o;
}

// A line on the terminal that says how far packing has come, redrawn at
// most ten times a second, and always in its final state.
class ProgressLine : public BuildProgress {
 public:
  explicit ProgressLine(std::ostream& out) : out_(out) {}

  void FilesRead(size_t read, size_t files, uint64_t bytes) override {
    files_ = "files " + std::to_string(read) + "/" + std::to_string(files) + " read (" + Megabytes(bytes) + " MB)";
    // The final count is always drawn, even within the 100 ms throttle.
    Draw(read == files);
  }
  void Compressed(uint64_t done, uint64_t total) override {
    // A total of zero shows 100 % rather than dividing by zero.
    const uint64_t percent = total ? done * 100 / total : 100;
    compressed_ = ", " + Megabytes(done) + " of " + Megabytes(total) + " MB compressed, " + std::to_string(percent) + " %";
    Draw(done == total);
  }
  // Ends the line, so that what follows starts on a line of its own.
  void End() {
    // Nothing was drawn, so no newline is written and a non-terminal stream gets nothing.
    if (drawn_ == 0) return;
    // An update skipped by the throttle is drawn now, so the line ends in its final state.
    if (behind_) Draw(true);
    out_ << "\n" << std::flush;
    drawn_ = 0;
  }

 private:
  static std::string Megabytes(uint64_t bytes) {
    // Decimal megabytes rounded to a tenth: 1,250,000 bytes give (1,250,000 + 50,000) / 100,000 =
    // 13 tenths, shown as "1.3".
    const uint64_t tenths = (bytes + 50000) / 100000;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  }
  void Draw(bool always) {
    const auto now = std::chrono::steady_clock::now();
    // An update is skipped only when not forced, something was drawn and less than 100 ms have
    // passed; behind_ remembers the skip for End.
    behind_ = !always && drawn_ != 0 && now - last_ < std::chrono::milliseconds(100);
    if (behind_) return;
    last_ = now;
    std::string line = "\rmksetup: " + files_ + compressed_;
    // Blanks over what a longer line before left.
    const size_t width = line.size();
    // A line of 55 characters after one of 60 gets 5 blanks, covering the rest of the earlier
    // text.
    if (width < drawn_) line.append(drawn_ - width, ' ');
    out_ << line << std::flush;
    // drawn_ keeps the widest line so far, so padding always reaches the end of anything still on
    // screen.
    drawn_ = std::max(width, drawn_);
  }

  std::ostream& out_;
  std::string files_, compressed_;
  size_t drawn_ = 0;     // the longest line drawn, 0 before the first
  bool behind_ = false;  // the last state is not drawn yet
  std::chrono::steady_clock::time_point last_;
};

int Inspect(const std::string& installer, std::ostream& out, std::ostream& err) {
  InstallerReport report;
  try {
    report = ReportInstaller(PathFromUtf8(installer));
  } catch (const Error& e) {
    // The installer's name is prefixed; RunMksetup's catch turns the error into kExitError.
    throw Error(installer + ": " + e.what());
  }
  out << "# mksetup --inspect " << installer << "\n" << report.text;
  if (report.sound) return kExitOk;
  err << "mksetup: " << installer << ": the package is damaged (see the comments at the top)\n";
  return kExitDamaged;
}

// The stub that --stub names, else the installed one.
std::filesystem::path StubToPack(const Options& options, const std::filesystem::path& executable) {
  if (options.stub) return PathFromUtf8(*options.stub);
  const std::filesystem::path installed = DefaultStub(executable);
  std::error_code error;
  // The error_code form makes a failed status check count as no stub instead of throwing; an empty
  // path means the program's own location is unknown.
  if (installed.empty() || !std::filesystem::is_regular_file(installed, error)) {
    throw Error("No stub: none is installed" + (installed.empty() ? std::string() : " at " + Quoted(Utf8FromPath(installed))) +
                "; name one with --stub");
  }
  return installed;
}

}  // namespace

std::filesystem::path DefaultStub(const std::filesystem::path& executable) {
  if (executable.empty()) return {};
  // lexically_normal folds the ".." steps the relative stubs folder may hold.
  return (executable.parent_path() / PathFromUtf8(kStubsFromProgram) / kDefaultMachine / "setup.exe").lexically_normal();
}

int RunMksetup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal,
               const std::filesystem::path& executable) {
  Options options;
  try {
    options = ParseOptions(args);
  } catch (const Error& e) {
    err << "mksetup: " << e.what() << "\n\n" << kUsage;
    return kExitUsage;
  }
  if (options.help) {
    out << kUsage;
    return kExitOk;
  }
  if (options.version) {
    // The compressors' versions too: the bytes mksetup writes depend on them.
    out << "mksetup " << kVersion << " (zlib " << zlibVersion() << ", zstd " << ZSTD_versionString() << ")\n";
    return kExitOk;
  }
  // Built outside the try so the catch can still end its line.
  ProgressLine progress(err);
  try {
    if (options.inspect) return Inspect(*options.inspect, out, err);
    // The fields follow BuildRequest's order: stub, out, description, searchDirs (filled just
    // below), uninstaller (empty when not given, so the builder looks beside the stub), threads,
    // progress, payloadAfterImage.
    BuildRequest request{StubToPack(options, executable), PathFromUtf8(*options.out), PathFromUtf8(*options.description),
                         {}, PathFromUtf8(options.uninstaller.value_or("")), options.threads,
                         errIsTerminal ? &progress : nullptr, options.payloadAfterImage};
    for (const std::string& dir : options.searchDirs) request.searchDirs.push_back(PathFromUtf8(dir));
    BuildInstaller(request);
    // Ends the progress line before returning so later output starts on a fresh line.
    progress.End();
    return kExitOk;
  } catch (const std::exception& e) {
    // The line is ended first so the error message starts on its own line.
    progress.End();
    err << "mksetup: " << e.what() << "\n";
    return kExitError;
  }
}

}  // namespace setup
