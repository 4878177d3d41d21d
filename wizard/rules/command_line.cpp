#include "wizard/rules/command_line.h"

#include <cstddef>

namespace setup {
namespace {

constexpr bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether `text` begins with `prefix`, ASCII letter case aside.
bool StartsWithSwitch(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiUpper(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Where the word that starts at `begin` ends: at the next separator outside
// double quotes, or at the end of the line.
size_t EndOfWord(std::string_view line, size_t begin) {
  bool quoted = false;
  size_t i = begin;
  for (; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (!quoted && IsSeparator(line[i])) break;
  }
  return i;
}

// The program's name: up to the closing quote when it opens with one (the
// system's rule for the first word), else up to the first separator.
size_t EndOfProgramName(std::string_view line) {
  if (!line.empty() && line[0] == '"') {
    const size_t close = line.find('"', 1);
    return close == std::string_view::npos ? line.size() : close + 1;
  }
  size_t i = 0;
  while (i < line.size() && !IsSeparator(line[i])) ++i;
  return i;
}

std::string_view WithoutEnclosingQuotes(std::string_view value) {
  size_t first = 0, last = value.size();
  while (first < last && IsSeparator(value[first])) ++first;
  while (last > first && IsSeparator(value[last - 1])) --last;
  if (last - first >= 2 && value[first] == '"' && value[last - 1] == '"') return value.substr(first + 1, last - first - 2);
  return value;
}

// The value of "/LOG=": a quoted text, or the rest of the word.
std::string_view LogValue(std::string_view rest) {
  if (!rest.empty() && rest[0] == '"') {
    const size_t close = rest.find('"', 1);
    return rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  }
  return rest;
}

}  // namespace

InstallSwitches ParseInstallSwitches(std::string_view line) {
  InstallSwitches switches;
  size_t i = EndOfProgramName(line);
  while (i < line.size()) {
    if (IsSeparator(line[i])) {
      ++i;
      continue;
    }
    const size_t end = EndOfWord(line, i);
    std::string_view word = line.substr(i, end - i);
    // A word wholly in quotes is read as the word inside, as a program's
    // arguments are: tools that join arguments quote those with blanks,
    // "/D=C:\Program Files\App" among them.
    const bool quoted = word.size() >= 2 && word.front() == '"' && word.back() == '"';
    if (quoted) word = word.substr(1, word.size() - 2);
    if (StartsWithSwitch(word, "/D=")) {
      switches.folder = quoted ? std::string(word.substr(3)) : std::string(WithoutEnclosingQuotes(line.substr(i + 3)));
      break;
    }
    if (word.size() == 2 && StartsWithSwitch(word, "/S")) {
      switches.silent = true;
    } else if (StartsWithSwitch(word, "/LOG=")) {
      const std::string_view value = LogValue(word.substr(5));
      if (!value.empty()) switches.logFile = std::string(value);
    }
    i = end;
  }
  return switches;
}

}  // namespace setup
