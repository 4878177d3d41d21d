// The engine's file phase against a bare write loop on a product of many
// files, under Wine: the files of a list (their sizes and install paths,
// bench/many-files.sh writes it) are written from one payload
//   (a) by the engine (InstallFiles: one record of all the entries, the
//       real copying page of a shown main window as its view),
//   (b) by the floor: CreateDirectoryW once for each folder the files need,
//       parents first, then CreateFileW, one WriteFile and CloseHandle per
//       file, the same bytes,
//   (c) by the engine with a view that does nothing, which tells the cost
//       of its file path from the cost of what it shows,
// each into a fresh folder in every round, taking turns (the order rotates)
// so that all meet the same load of a shared machine. Round 0 warms up and
// checks that all three wrote the same files; it is not counted. Printed:
// the medians, the median ratios to the floor, every round. The folders
// stay in C:\many-files-bench (removing 100,000 files under Wine takes
// longer than writing them): run it in a prefix of its own.
//
//   many_files_bench [--rounds N] LIST
//
// LIST holds one file a line: its size in bytes, a tab, its path below the
// install folder (ASCII, beginning with a backslash). The payload's bytes
// are made, not read: a file's bytes are those of a fixed pattern at its
// offset, so the payload of any product takes 1 MiB of memory.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/copying_page_stand.h"
#include "bench/engine_timing.h"
#include "install/install_engine.h"
#include "package/payload.h"
#include "package/product_record.h"
#include "shell/folders_win.h"
#include "shell/path_text.h"
#include "tests/support/probes.h"
#include "ui/application.h"
#include "win/text.h"
#include "wizard/copying_page.h"
#include "wizard/main_form.h"

namespace {

using bench::Clock;

constexpr size_t kPatternSize = 1 << 20;

// The payload's bytes: byte i is pattern[i % kPatternSize].
class PatternBytes final : public setup::ByteSource {
 public:
  PatternBytes(const std::vector<uint8_t>& pattern, uint64_t size) : pattern_(pattern), size_(size) {}
  uint64_t size() const override { return size_; }
  void ReadAt(uint64_t offset, std::span<uint8_t> out) const override {
    for (size_t done = 0; done < out.size();) {
      const size_t at = static_cast<size_t>((offset + done) % kPatternSize);
      const size_t n = std::min(out.size() - done, kPatternSize - at);
      std::memcpy(out.data() + done, pattern_.data() + at, n);
      done += n;
    }
  }

 private:
  const std::vector<uint8_t>& pattern_;
  uint64_t size_;
};

struct Product {
  std::vector<setup::ProductFile> files;  // at consecutive offsets
  std::vector<std::string> folders;       // below the install folder, parents first
  std::vector<uint8_t> pattern;
  uint64_t bytes = 0;
};

Product ReadList(const std::wstring& path) {
  std::istringstream in(testing_support::ReadFileBytes(path));
  Product p;
  std::set<std::string> folders;
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || line.size() < tab + 2 || line[tab + 1] != '\\') {
      throw std::runtime_error("a line of the list is not SIZE<TAB>\\PATH: " + line);
    }
    const int64_t size = std::stoll(line.substr(0, tab));
    const std::string relPath = line.substr(tab + 1);
    p.files.push_back({relPath, 0, 1, static_cast<int64_t>(p.bytes), size});
    p.bytes += static_cast<uint64_t>(size);
    for (size_t slash = relPath.find('\\', 1); slash != std::string::npos; slash = relPath.find('\\', slash + 1)) {
      if (folders.insert(relPath.substr(0, slash)).second) p.folders.push_back(relPath.substr(0, slash));
    }
  }
  p.pattern.resize(kPatternSize);
  uint64_t x = 20240611;  // xorshift: bytes that are not all alike
  for (size_t i = 0; i < kPatternSize; i += 8) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    std::memcpy(&p.pattern[i], &x, 8);
  }
  return p;
}

using bench::NullView;
using bench::Seconds;

// (a), (c): the engine's file phase into `root`, which exists.
double TimeEngine(setup::ProductRecord& record, const Product& p, const std::wstring& root, setup::InstallView& view) {
  record.config.SetText(setup::field::kInstallFolder, win::GbkFromWide(root));
  const setup::Payload payload{std::make_shared<PatternBytes>(p.pattern, p.bytes), setup::PayloadCodec::kStored,
                               p.bytes, std::nullopt};
  const auto start = Clock::now();
  setup::InstallFiles({record, payload, {}}, view);
  return Seconds(start);
}

// (b): the floor into `root`, which exists. The paths are made before the
// clock starts, as the engine is given its record.
double TimeFloor(const Product& p, const std::wstring& root) {
  std::vector<std::wstring> folders, paths;
  for (const auto& f : p.folders) folders.push_back(root + win::WideFromGbk(f));
  for (const auto& f : p.files) paths.push_back(root + win::WideFromGbk(f.relPath));
  const auto start = Clock::now();
  for (const auto& f : folders) {
    if (!CreateDirectoryW(f.c_str(), nullptr)) throw std::runtime_error("the floor cannot make a folder");
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    HANDLE file =
        CreateFileW(paths[i].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("the floor cannot create a file");
    const setup::ProductFile& f = p.files[i];
    bool ok = true;
    for (uint64_t done = 0; ok && done < static_cast<uint64_t>(f.size);) {
      const size_t at = static_cast<size_t>((static_cast<uint64_t>(f.offset) + done) % kPatternSize);
      const DWORD n = static_cast<DWORD>(std::min<uint64_t>(static_cast<uint64_t>(f.size) - done, kPatternSize - at));
      DWORD written = 0;
      ok = WriteFile(file, p.pattern.data() + at, n, &written, nullptr) && written == n;
      done += n;
    }
    CloseHandle(file);
    if (!ok) throw std::runtime_error("the floor cannot write a file");
  }
  return Seconds(start);
}

// Whether every file under `root` holds its bytes of the payload.
bool FilesMatch(const Product& p, const std::wstring& root) {
  const PatternBytes payload(p.pattern, p.bytes);
  std::vector<uint8_t> want;
  for (const auto& f : p.files) {
    const std::string got = testing_support::ReadFileBytes(root + win::WideFromGbk(f.relPath));
    want.resize(static_cast<size_t>(f.size));
    payload.ReadAt(static_cast<uint64_t>(f.offset), want);
    if (got.size() != want.size() || std::memcmp(got.data(), want.data(), want.size()) != 0) return false;
  }
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Run(int rounds, const std::wstring& list) {
  const Product product = ReadList(list);
  setup::ProductRecord record;
  record.SetFiles(product.files);

  bench::CopyingPageStand stand;
  ui::Application& app = stand.app;
  CopyingPage& page = *stand.page;
  NullView null;

  const std::wstring base = L"C:\\many-files-bench";
  testing_support::RemoveTree(base);
  CreateDirectoryW(base.c_str(), nullptr);
  enum Kind { kPage, kFloor, kNull };
  const char* const names[] = {"engine", "floor", "without the page"};
  std::vector<double> times[3], pageRatio, nullRatio;
  std::string lines;
  for (int round = 0; round <= rounds; ++round) {
    double t[3] = {};
    std::wstring roots[3];
    for (int k = 0; k < 3; ++k) {
      // Each install folder exists beforehand, as the folder page makes it
      // before the engine runs.
      roots[k] = base + L"\\" + std::to_wstring(round) + L"-" + std::to_wstring(k) + L"\\TAVRO-X";
      setup::CreateFolderChain(win::GbkFromWide(roots[k]));
    }
    for (int turn = 0; turn < 3; ++turn) {
      const int k = (turn + round) % 3;
      app.ProcessMessages();
      t[k] = k == kFloor  ? TimeFloor(product, roots[k])
             : k == kPage ? TimeEngine(record, product, roots[k], page)
                          : TimeEngine(record, product, roots[k], null);
    }
    if (round == 0) {
      for (const auto& root : roots) {
        if (!FilesMatch(product, root)) throw std::runtime_error("the files written differ from the payload");
      }
    } else {
      for (int k = 0; k < 3; ++k) times[k].push_back(t[k]);
      pageRatio.push_back(t[kPage] / t[kFloor]);
      nullRatio.push_back(t[kNull] / t[kFloor]);
    }
    char line[200];
    std::snprintf(line, sizeof line, "round %d%s  engine %7.2f s  floor %7.2f s  without the page %7.2f s  (%s first)\n",
                  round, round == 0 ? " (warm-up)" : "", t[kPage], t[kFloor], t[kNull], names[round % 3]);
    lines += line;
  }

  std::printf("files: %zu in %zu folders, %.1f MB\n", product.files.size(), product.folders.size() + 1,
              product.bytes / 1e6);
  std::printf("engine file phase (the copying page), median of %d rounds: %7.2f s\n", rounds, Median(times[kPage]));
  std::printf("bare write loop, median of %d rounds:                      %7.2f s\n", rounds, Median(times[kFloor]));
  std::printf("median ratio engine/bare loop:                              %7.2f\n", Median(pageRatio));
  std::printf("engine without the page (a view that does nothing):        %7.2f s, median ratio %.2f\n",
              Median(times[kNull]), Median(nullRatio));
  std::printf("files reported as not written: %d\n", stand.fileErrors + null.errors);
  std::printf("%s", lines.c_str());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int rounds = 3;
  std::wstring list;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--rounds" && i + 1 < argc) {
      rounds = std::max(1, _wtoi(argv[++i]));
    } else {
      list = arg;
    }
  }
  if (list.empty()) {
    std::fprintf(stderr, "usage: many_files_bench [--rounds N] LIST\n");
    return 2;
  }
  try {
    return Run(rounds, list);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "many_files_bench: %s\n", e.what());
    return 1;
  }
}
