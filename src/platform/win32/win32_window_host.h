// Renders the window model as real Win32 windows and runs their modal loops.
#pragma once

#include <map>
#include <memory>

#include "platform/form_model.h"

namespace nyx::win32 {

// Renders each ui::Form as a top-level Win32 window: a modal form runs its own message loop inside
// ShowModal, while a modeless form stays open after ShowModeless returns.
class Win32WindowHost final : public ui::WindowHost {
 public:
  Win32WindowHost();
  ~Win32WindowHost() override;
  ui::Size MeasureText(const ui::Font& font, const std::string& text, int wrapWidth) override;
  bool CanShowText(const ui::Font& font, const std::string& text) override;
  void ShowModal(ui::Form& form, ui::FormEvents& events) override;
  void DoEvents() override;
  int ScreenWidthPixels() override;
  std::optional<ui::DeviceBitmap> PictureBits(const ui::Control& picture) override;
  void ShowModeless(ui::Form& form, ui::FormEvents& events) override;
  void Refresh(ui::Form& form) override;
  void Hide(ui::Form& form) override;
  void Unload(ui::Form& form) override;

  // Per-form window state; each constructed one joins the live set that FormOf and Refresh search,
  // and its destructor destroys the window, timers, icons and brushes.
  struct FormWindow;

 private:
  // Read from the screen's LOGPIXELSY in the constructor, 96 when not positive; used for measuring
  // text and given to each form.
  int dpi_;
  // Owns the open modeless forms; showing a form again replaces its entry, and Unload erases it,
  // which destroys its window.
  std::map<ui::Form*, std::unique_ptr<FormWindow>> modeless_;
};

}  // namespace nyx::win32
