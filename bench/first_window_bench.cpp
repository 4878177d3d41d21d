// Time to the first window: each installer given on the command line is
// started (no arguments, from its own folder) and timed until a window of
// its process shows on the screen (visible, at least 100 x 100 pixels);
// then it is ended and the next one starts. Rounds rotate the order so that
// all meet the same load; the first round warms Wine up and is not counted.
// Prints each installer's median, and every time.
//
//   first_window_bench.exe ROUNDS INSTALLER...
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Search {
  DWORD pid;
  bool found = false;
};

BOOL CALLBACK FindShown(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  RECT r{};
  if (pid == search->pid && IsWindowVisible(window) && GetWindowRect(window, &r) && r.right - r.left >= 100 &&
      r.bottom - r.top >= 100) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

// Milliseconds from the start of `installer` to its first window; -1 when
// none came within a minute or it could not start.
double TimeToFirstWindow(const std::wstring& installer) {
  const std::wstring folder = installer.substr(0, installer.find_last_of(L'\\'));
  std::wstring commandLine = L"\"" + installer + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (!CreateProcessW(installer.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &info)) {
    return -1;
  }
  double ms = -1;
  for (;;) {
    Search search{info.dwProcessId};
    EnumWindows(FindShown, reinterpret_cast<LPARAM>(&search));
    QueryPerformanceCounter(&now);
    const double elapsed = 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / frequency.QuadPart;
    if (search.found) {
      ms = elapsed;
      break;
    }
    if (elapsed > 60000 || WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0) break;
    Sleep(1);
  }
  TerminateProcess(info.hProcess, 1);
  WaitForSingleObject(info.hProcess, 10000);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  Sleep(200);  // Wine tidies the ended process's windows
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: first_window_bench ROUNDS INSTALLER...\n");
    return 2;
  }
  const int rounds = _wtoi(argv[1]);
  std::vector<std::wstring> installers(argv + 2, argv + argc);
  std::vector<std::vector<double>> times(installers.size());
  for (int round = 0; round <= rounds; ++round) {
    for (size_t k = 0; k < installers.size(); ++k) {
      const size_t i = (k + static_cast<size_t>(round)) % installers.size();
      const double ms = TimeToFirstWindow(installers[i]);
      if (ms < 0) {
        std::fwprintf(stderr, L"%ls showed no window\n", installers[i].c_str());
        return 1;
      }
      if (round > 0) times[i].push_back(ms);
    }
  }
  for (size_t i = 0; i < installers.size(); ++i) {
    std::wstring name = installers[i].substr(installers[i].find_last_of(L'\\') + 1);
    std::wprintf(L"%-20ls median %8.0f ms  (", name.c_str(), Median(times[i]));
    for (double t : times[i]) std::wprintf(L" %.0f", t);
    std::wprintf(L" )\n");
  }
  return 0;
}
