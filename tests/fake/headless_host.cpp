/*
 * Plays the window host in tests without drawing anything. Text is sized by the fixed-width model
 * of CharWidth and LineHeight, and a charset in missingCharsets refuses bytes of 0x80 and above.
 * Every shown window is copied into `shown`. Modeless windows stay in `open` until Unload, and
 * modal ones sit on `modal` while `interact` drives them. The static helpers play user input: each
 * checks that the control can take it, changes its value, then raises the form's handler if one is
 * set.
 */
#include "fake/headless_host.h"

#include <stdexcept>

#include "base/text.h"

namespace nyx::test {

ui::Size HeadlessHost::MeasureText(const ui::Font& font, const std::string& text,
                                   int wrapWidth) {
  const int cw = CharWidth(font.points);
  // A wrap width below one character still allows one character per line; a width of zero or less
  // means no wrapping.
  const size_t perLine = wrapWidth > 0 ? std::max<size_t>(1, size_t(wrapWidth / cw)) : SIZE_MAX;
  // Greedy word wrap over characters.
  size_t lines = 1, column = 0, widest = 0;
  size_t start = 0;
  // Splits on single spaces, and `<=` also takes the empty word after a trailing space. Each extra
  // space adds a column. Example: "ab cd" at 12 points with wrapWidth 300 gives cw 120 and perLine
  // 2, so "cd" needs 5 and wraps, giving 240 by 576. Empty text gives width 0 and one line.
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const size_t word = CharCount(std::string_view(text).substr(start, end - start));
    const size_t needed = column == 0 ? word : column + 1 + word;
    if (column > 0 && needed > perLine) {
      ++lines;
      column = word;
    } else {
      column = needed;
    }
    // A word longer than a line keeps its own line, but the width is clamped to perLine.
    widest = std::max(widest, std::min(column, perLine));
    start = end + 1;
  }
  return {static_cast<int>(widest) * cw, static_cast<int>(lines) * LineHeight(font.points)};
}

bool HeadlessHost::CanShowText(const ui::Font& font, const std::string& text) {
  if (!missingCharsets.count(font.charset)) return true;
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Throws for a hidden or disabled control, so a test cannot click what a user could not.
void HeadlessHost::Click(ui::Form& form, ui::FormEvents& events, const std::string& control) {
  ui::Control& c = form[control];
  if (!c.visible || !c.enabled) throw std::logic_error("control cannot be clicked: " + control);
  if (c.kind == ui::ControlKind::CheckBox) c.value = c.value ? 0 : 1;
  if (c.kind == ui::ControlKind::OptionButton) ui::ChooseOption(form, control);
  if (events.onClick) events.onClick(control);
}

void HeadlessHost::Choose(ui::Form& form, ui::FormEvents& events, const std::string& control,
                          int index) {
  ui::Control& c = form[control];
  if (c.kind != ui::ControlKind::ComboBox && c.kind != ui::ControlKind::ListBox)
    throw std::logic_error("not a list: " + control);
  if (!c.visible || !c.enabled) throw std::logic_error("list cannot be used: " + control);
  if (index < 0 || static_cast<size_t>(index) >= c.items.size())
    throw std::logic_error("no such entry in " + control);
  // Choosing the current entry changes nothing and raises no onChange.
  if (c.value == index) return;
  c.value = index;
  if (events.onChange) events.onChange(control);
}

void HeadlessHost::DoubleClick(ui::Form& form, ui::FormEvents& events,
                               const std::string& control, int index) {
  if (form[control].kind != ui::ControlKind::ListBox)
    throw std::logic_error("not a list box: " + control);
  // onDoubleClick is raised even when the entry was already chosen and Choose raised no onChange.
  Choose(form, events, control, index);
  if (events.onDoubleClick) events.onDoubleClick(control);
}

void HeadlessHost::CloseBox(ui::FormEvents& events) {
  if (events.onCloseRequest) events.onCloseRequest();
}

void HeadlessHost::KeyDown(ui::FormEvents& events, ui::KeyPress key) {
  if (events.onKeyDown) events.onKeyDown(key);
}

void HeadlessHost::MouseMove(ui::FormEvents& events, const std::string& control) {
  if (events.onMouseMove) events.onMouseMove(control);
}

void HeadlessHost::Activate(ui::FormEvents& events) {
  if (events.onActivate) events.onActivate();
}

void HeadlessHost::Type(ui::Form& form, ui::FormEvents& events, const std::string& control,
                        const std::string& text) {
  ui::Control& c = form[control];
  if (c.kind != ui::ControlKind::TextBox || c.readOnly || !c.visible || !c.enabled)
    throw std::logic_error("cannot type into " + control);
  c.text = text;
  if (events.onChange) events.onChange(control);
}

std::optional<ui::DeviceBitmap> HeadlessHost::PictureBits(const ui::Control& picture) {
  auto it = pictures.find(picture.pictureFile.empty() ? picture.picture : picture.pictureFile);
  if (it == pictures.end()) return std::nullopt;
  return it->second;
}

void HeadlessHost::Tick(ui::Form& form, ui::FormEvents& events, const std::string& timer) {
  const ui::Timer& t = form.TimerNamed(timer);
  if (!t.enabled) throw std::logic_error("timer is not running: " + timer);
  if (events.onTimer) events.onTimer(timer);
}

void HeadlessHost::ShowModeless(ui::Form& form, ui::FormEvents& events) {
  // Stores pointers to the form and its events, so both must outlive the entry until Unload.
  shown.push_back(form);
  open.push_back({&form, &events, true});
}

HeadlessHost::Open* HeadlessHost::Find(const std::string& name) {
  for (auto& o : open)
    if (o.form->name == name) return &o;
  return nullptr;
}

void HeadlessHost::Refresh(ui::Form& form) {
  // Counted before the check, so a refresh that throws still counts.
  ++refreshCalls;
  // Hidden modeless windows still count as loaded.
  for (auto& o : open)
    if (o.form == &form) return;
  for (ui::Form* m : modal)
    if (m == &form) return;
  throw std::logic_error("refresh of a window that is not loaded: " + form.name);
}

void HeadlessHost::Hide(ui::Form& form) {
  for (auto& o : open)
    if (o.form == &form) o.visible = false;
}

void HeadlessHost::Unload(ui::Form& form) {
  for (auto it = open.begin(); it != open.end(); ++it)
    if (it->form == &form) {
      open.erase(it);
      return;
    }
}

void HeadlessHost::ShowModal(ui::Form& form, ui::FormEvents& events) {
  shown.push_back(form);
  // Cleared so that the window itself must set close during the interaction, or the check at the
  // end throws.
  events.close = false;
  modal.push_back(&form);
  // Leaves the list however the window ends (a test's end of the process
  // included).
  struct Leave {
    std::vector<ui::Form*>& modal;
    // Runs during unwinding too, so an exception such as ProcessExited still pops this window.
    ~Leave() { modal.pop_back(); }
  } leave{modal};
  if (interact) {
    interact(form, events);
  } else {
    // Clicks the first visible default button. If it is disabled, Click throws. If there is none,
    // close stays false and the window is reported as left open.
    for (auto& c : form.controls)
      if (c.kind == ui::ControlKind::Button && c.isDefault && c.visible) {
        Click(form, events, c.name);
        break;
      }
  }
  if (!events.close) throw std::logic_error("modal window " + form.name + " was left open");
}

}  // namespace nyx::test
