// SHA-256 from Windows' own cryptography (BCrypt, Windows Vista and later).
#pragma once

#include "update/update_services.h"

namespace nyx::updater {

class BCryptHashing final : public update::Hashing {
 public:
  // nullptr where Windows has no BCrypt: nothing is then run unchecked.
  std::unique_ptr<update::Sha256> NewSha256() override;
};

}  // namespace nyx::updater
