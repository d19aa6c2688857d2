// Renders the window model as real Win32 windows and runs their modal loops.
#pragma once

#include "ui/form_model.h"

namespace nyx::win32 {

class Win32WindowHost final : public ui::WindowHost {
 public:
  Win32WindowHost();
  ~Win32WindowHost() override;
  ui::Size MeasureText(const ui::Font& font, const std::string& text, int wrapWidth) override;
  bool CanShowText(const ui::Font& font, const std::string& text) override;
  void ShowModal(ui::Form& form, ui::FormEvents& events) override;
  void DoEvents() override;

 private:
  int dpi_;
};

}  // namespace nyx::win32
