#include "updater/win32_sha256.h"

#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <string>

namespace nyx::updater {

namespace {

bool Succeeded(NTSTATUS status) { return status >= 0; }

class BCryptSha256 final : public update::Sha256 {
 public:
  bool Open() {
    if (!Succeeded(BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
      return false;
    DWORD objectSize = 0, got = 0;
    if (!Succeeded(BCryptGetProperty(algorithm_, BCRYPT_OBJECT_LENGTH,
                                     reinterpret_cast<PUCHAR>(&objectSize), sizeof objectSize,
                                     &got, 0)))
      return false;
    object_.resize(objectSize);
    return Succeeded(BCryptCreateHash(algorithm_, &hash_, reinterpret_cast<PUCHAR>(&object_[0]),
                                      objectSize, nullptr, 0, 0));
  }
  ~BCryptSha256() override {
    if (hash_) BCryptDestroyHash(hash_);
    if (algorithm_) BCryptCloseAlgorithmProvider(algorithm_, 0);
  }
  void Add(const char* data, unsigned long size) override {
    if (!Succeeded(BCryptHashData(hash_, reinterpret_cast<PUCHAR>(const_cast<char*>(data)), size, 0)))
      failed_ = true;
  }
  std::string Finish() override {
    unsigned char digest[32];
    if (failed_ || !Succeeded(BCryptFinishHash(hash_, digest, sizeof digest, 0)))
      return "";  // matches no list entry: the file is not run
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : digest) {
      text += kHex[b >> 4];
      text += kHex[b & 15];
    }
    return text;
  }

 private:
  BCRYPT_ALG_HANDLE algorithm_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
  std::string object_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<update::Sha256> BCryptHashing::NewSha256() {
  // bcrypt.dll comes through a delay-load import: it is loaded from the
  // system folder here, and its absence (Windows XP) means no SHA-256.
  wchar_t system[MAX_PATH] = L"";
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH ||
      !LoadLibraryW((std::wstring(system, length) + L"\\bcrypt.dll").c_str()))
    return nullptr;
  auto hash = std::make_unique<BCryptSha256>();
  if (!hash->Open()) return nullptr;
  return hash;
}

}  // namespace nyx::updater
