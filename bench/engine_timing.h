#pragma once
// What the engine's benchmarks share: a view that draws nothing, so that a
// run times the engine's own path, and the seconds since a moment.
#include <chrono>
#include <string>

#include "install/install_view.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// The engine without the copying page: what its file path alone costs.
struct NullView : setup::InstallView {
  void ShowStep(setup::InstallStep) override {}
  void ShowFileName(const std::string&) override {}
  void HideFileName() override {}
  void SetProgress(int) override {}
  void ReportFileError(const std::string&) override { ++errors; }
  int errors = 0;
};

}  // namespace bench
