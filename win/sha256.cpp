/*
 * Computes SHA-256 through CNG functions that are resolved once from bcrypt.dll and cached in a
 * function-local static. Sha256 opens the algorithm, creates a hash object, feeds the input in
 * pieces and finishes into a 32-byte array. It then destroys the hash and closes the provider
 * before reporting the first failing status.
 */
#include "win/sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <string>

#include "base/error.h"
#include "win/system_dll.h"

namespace win {
namespace {

// bcrypt.dll is not one of the system's known DLLs: it is loaded on first
// use from the system folder only (system_dll.h).
struct Cng {
  decltype(&BCryptOpenAlgorithmProvider) open;
  decltype(&BCryptCloseAlgorithmProvider) close;
  decltype(&BCryptCreateHash) create;
  decltype(&BCryptHashData) hash;
  decltype(&BCryptFinishHash) finish;
  decltype(&BCryptDestroyHash) destroy;
  // One missing export makes the whole set unusable; Sha256 checks this before its first call.
  bool complete() const { return open && close && create && hash && finish && destroy; }
};

const Cng& Functions() {
  // This is initialised on the first call only; a lookup that failed then is not tried again.
  static const Cng cng{
      SystemFunction<decltype(&BCryptOpenAlgorithmProvider)>(L"bcrypt.dll", "BCryptOpenAlgorithmProvider"),
      SystemFunction<decltype(&BCryptCloseAlgorithmProvider)>(L"bcrypt.dll", "BCryptCloseAlgorithmProvider"),
      SystemFunction<decltype(&BCryptCreateHash)>(L"bcrypt.dll", "BCryptCreateHash"),
      SystemFunction<decltype(&BCryptHashData)>(L"bcrypt.dll", "BCryptHashData"),
      SystemFunction<decltype(&BCryptFinishHash)>(L"bcrypt.dll", "BCryptFinishHash"),
      SystemFunction<decltype(&BCryptDestroyHash)>(L"bcrypt.dll", "BCryptDestroyHash"),
  };
  return cng;
}

[[noreturn]] void Fail(const char* step, NTSTATUS status) {
  char code[16];
  // The status is printed as eight hex digits, so -1 shows as "ffffffff".
  std::snprintf(code, sizeof(code), "%08lx", static_cast<unsigned long>(status));
  throw setup::Error(std::string("The system cannot compute a SHA-256 (") + step + ", status 0x" + code + ")");
}

void Check(const char* step, NTSTATUS status) {
  // Only negative NTSTATUS values are errors; informational and warning codes pass.
  if (status < 0) Fail(step, status);
}

}  // namespace

std::array<uint8_t, 32> Sha256(std::span<const uint8_t> bytes) {
  const Cng& cng = Functions();
  if (!cng.complete()) throw setup::Error("The system's cryptography (bcrypt.dll) is missing");
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  Check("open", cng.open(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
  BCRYPT_HASH_HANDLE hash = nullptr;
  // A failed create stops the loop and the finish step, leaves `hash` null so no destroy is
  // attempted, and is reported as the "hash" step.
  NTSTATUS status = cng.create(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
  std::array<uint8_t, 32> digest{};
  // Fed in pieces: a ULONG counts the bytes of one call.
  constexpr size_t kPiece = 1u << 30;
  for (size_t at = 0; status >= 0 && at < bytes.size(); at += kPiece) {
    const size_t n = bytes.size() - at < kPiece ? bytes.size() - at : kPiece;
    status = cng.hash(hash, const_cast<PUCHAR>(bytes.data() + at), static_cast<ULONG>(n), 0);
  }
  if (status >= 0) status = cng.finish(hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
  if (hash) cng.destroy(hash);
  // Cleanup runs before Check so that a failure still releases both handles.
  cng.close(algorithm, 0);
  Check("hash", status);
  return digest;
}

}  // namespace win
