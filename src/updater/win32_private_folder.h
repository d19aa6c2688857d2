// The updater's private folder: made fresh under the temporary folder with
// a random name, owned by the user, whose access list lets only the user
// and the system in (and is not inherited from above). Files are written
// there, held open against any writer or deleter while they are checked and
// run, and removed with the folder at the end.
#pragma once

#include <string>

#include "update/update_services.h"

namespace nyx::updater {

class Win32PrivateFolder final : public update::PrivateFolder {
 public:
  ~Win32PrivateFolder() override;
  bool Create(std::string& error) override;
  std::unique_ptr<update::FileWriter> NewFile(const std::string& name, std::string& error) override;
  std::unique_ptr<update::HeldFile> Hold(const std::string& name, std::string& error) override;
  bool Delete(const std::string& name) override;
  void Remove() override;

 private:
  std::wstring Path(const std::string& name) const;
  std::wstring root_;  // empty until made
};

// "(error 5: Access is denied.)"-style text of a Windows error code.
std::string SystemErrorText(unsigned long code);

}  // namespace nyx::updater
