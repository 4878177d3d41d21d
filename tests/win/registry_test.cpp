// The registry accessor against a real registry: values as other programs
// may have stored them, read back through win::Registry, in a scratch key of
// the current user that each test makes and removes.
#include "win/registry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "win/text.h"

namespace {

constexpr wchar_t kScratchKey[] = L"Software\\SetupWizardTests\\Registry";
constexpr char kScratchPath[] = "\\Software\\SetupWizardTests\\Registry";

// The bytes of a UTF-16 text, with or without its terminator.
std::vector<BYTE> Utf16(const std::wstring& text, bool terminated = true) {
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  return {bytes, bytes + (text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t)};
}

std::vector<BYTE> Dword(DWORD value) {
  const auto* bytes = reinterpret_cast<const BYTE*>(&value);
  return {bytes, bytes + sizeof value};
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratchKey);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kScratchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }

  void TearDown() override {
    if (key_) RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratchKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\SetupWizardTests");
  }

  // Stores `bytes` as they are, with `type`, under `name` in the scratch key.
  void Store(const wchar_t* name, DWORD type, const std::vector<BYTE>& bytes) {
    ASSERT_EQ(RegSetValueExW(key_, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
  }

  // A reader with the scratch key open.
  win::Registry Reader() {
    win::Registry registry(HKEY_CURRENT_USER, KEY_QUERY_VALUE);
    EXPECT_EQ(registry.OpenKey(kScratchPath, false), ERROR_SUCCESS);
    return registry;
  }

  HKEY key_ = nullptr;
};

TEST_F(RegistryTest, ReadStringTakesTheTextAsStored) {
  const std::wstring longText = std::wstring(150, L'x') + L"青岚";  // 304 bytes with the terminator
  const struct {
    const char* what;
    DWORD type;
    std::vector<BYTE> bytes;
    std::optional<std::string> text;  // nothing: setup::Error
  } cases[] = {
      {"a text over 256 bytes", REG_SZ, Utf16(longText), win::GbkFromWide(longText)},
      {"256 bytes without a terminator", REG_SZ, Utf16(std::wstring(128, L'y'), false), std::string(128, 'y')},
      {"an unterminated text", REG_SZ, Utf16(L"abc", false), "abc"},
      {"a text with an odd byte after it", REG_SZ, {'a', 0, 'b', 0, 'c'}, "ab"},
      {"a text up to its first NUL", REG_SZ, Utf16(std::wstring(L"ab\0cd", 5)), "ab"},
      {"no bytes at all", REG_SZ, {}, ""},
      {"a Chinese text, as GBK", REG_SZ, Utf16(L"安装目标"), "安装目标"},
      {"an expandable text, unexpanded", REG_EXPAND_SZ, Utf16(L"%SystemRoot%\\x"), "%SystemRoot%\\x"},
      {"a DWORD", REG_DWORD, Dword(1), std::nullopt},
      {"binary bytes", REG_BINARY, {1, 2, 3}, std::nullopt},
      {"a list of texts", REG_MULTI_SZ, Utf16(std::wstring(L"a\0b\0", 4)), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Store(L"value", c.type, c.bytes);
    const win::Registry registry = Reader();
    if (c.text) {
      EXPECT_EQ(registry.ReadString("value"), *c.text);
    } else {
      try {
        registry.ReadString("value");
        ADD_FAILURE() << "no error";
      } catch (const setup::Error& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for registry value \"value\"");
      }
    }
  }
}

TEST_F(RegistryTest, MissingValuesAndKeys) {
  // A missing value reads as empty text but is no boolean.
  win::Registry registry = Reader();
  EXPECT_EQ(registry.ReadString("missing"), "");
  EXPECT_THROW(registry.ReadBool("missing"), setup::Error);

  // A key that cannot be opened leaves none open, and says why.
  EXPECT_EQ(registry.OpenKey(std::string(kScratchPath) + "\\absent", false), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(registry.HasOpenKey());
  EXPECT_EQ(registry.ReadString("value"), "");
  EXPECT_THROW(registry.ReadBool("value"), setup::Error);
  try {
    registry.OpenKeyOrThrow(std::string(kScratchPath) + "\\absent", false);
    ADD_FAILURE() << "no error";
  } catch (const setup::Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open registry key \"\\Software\\SetupWizardTests\\Registry\\absent\": ", 0),
              0u)
        << e.what();
  }

  // With canCreate the key is made, and stays open.
  EXPECT_EQ(registry.OpenKey(std::string(kScratchPath) + "\\made", true), ERROR_SUCCESS);
  EXPECT_TRUE(registry.HasOpenKey());
  HKEY made = nullptr;
  EXPECT_EQ(RegOpenKeyExW(key_, L"made", 0, KEY_READ, &made), ERROR_SUCCESS);
  if (made) RegCloseKey(made);
}

TEST_F(RegistryTest, ReadBoolTakesExactlyADword) {
  const struct {
    const char* what;
    DWORD type;
    std::vector<BYTE> bytes;
    std::optional<bool> value;  // nothing: setup::Error
  } cases[] = {
      {"0", REG_DWORD, Dword(0), false},
      {"1", REG_DWORD, Dword(1), true},
      {"any other number", REG_DWORD, Dword(0x80000000u), true},
      {"a text", REG_SZ, Utf16(L"1"), std::nullopt},
      {"four binary bytes", REG_BINARY, Dword(1), std::nullopt},
      {"a 64-bit number", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
      {"a DWORD of two bytes", REG_DWORD, {1, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Store(L"flag", c.type, c.bytes);
    const win::Registry registry = Reader();
    if (c.value) {
      EXPECT_EQ(registry.ReadBool("flag"), *c.value);
    } else {
      EXPECT_THROW(registry.ReadBool("flag"), setup::Error);
    }
  }
}

// The lists the product key keeps (REG_MULTI_SZ): as written, and as
// another program may have stored them.
TEST_F(RegistryTest, StringListsReadBackAsStored) {
  {
    win::Registry writer(HKEY_CURRENT_USER, KEY_SET_VALUE);
    ASSERT_EQ(writer.OpenKey(kScratchPath, false), ERROR_SUCCESS);
    writer.WriteStrings("Written", {"HKCU\\Software\\A", "", win::GbkFromWide(L"C:\\青岚")});
    writer.WriteStrings("None", {});
  }
  const struct {
    const wchar_t* name;
    std::vector<BYTE> stored;  // empty: as written above
    std::vector<std::string> read;
  } cases[] = {
      {L"Written", {}, {"HKCU\\Software\\A", win::GbkFromWide(L"C:\\青岚")}},
      {L"None", {}, {}},
      {L"Missing", {}, {}},
      {L"Unterminated", Utf16(std::wstring(L"a\0b", 3), false), {"a", "b"}},
      {L"Stops at an empty string", Utf16(std::wstring(L"a\0\0b\0", 5), true), {"a"}},
  };
  for (const auto& c : cases) {
    if (!c.stored.empty()) Store(c.name, REG_MULTI_SZ, c.stored);
    EXPECT_EQ(Reader().ReadStrings(win::GbkFromWide(c.name)), c.read) << win::Utf8FromWide(c.name);
  }
  Store(L"Text", REG_SZ, Utf16(L"a"));
  EXPECT_THROW(Reader().ReadStrings("Text"), setup::Error);
}

}  // namespace
