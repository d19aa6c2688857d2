// Downloads over WinHTTP: http and https, the system's proxy settings, time
// limits, and a cancel from another thread that ends a read in progress.
#pragma once

#include <windows.h>

#include "update/update_services.h"

namespace nyx::updater {

class WinHttpNetwork final : public update::Network {
 public:
  WinHttpNetwork();
  ~WinHttpNetwork() override;
  std::unique_ptr<update::Download> Open(const std::string& address, std::string& error) override;
  // From the window's thread: closes the request under way, which ends its
  // connect or read at once; later opens fail.
  void Abort();

  // For the download object: closes its request unless Abort already did.
  void Release(void* request);

 private:
  void* session_ = nullptr;
  bool automaticProxy_ = false;
  CRITICAL_SECTION lock_;
  void* current_ = nullptr;
  bool aborted_ = false;
};

}  // namespace nyx::updater
