/*
 * Finds a form's controls and timers by name, aborting on a name the form lacks, and offers three
 * helpers: choosing one option of a group, fitting a label's height to its text through the host,
 * and a yes-or-no question run in the host's modal loop.
 */
#include "platform/form_model.h"

#include <cstdlib>

namespace nyx::ui {

Control& Form::operator[](const std::string& controlName) {
  for (auto& c : controls)
    if (c.name == controlName) return c;
  // A window's logic names only its own controls; anything else is a bug.
  std::abort();
}

const Control& Form::operator[](const std::string& controlName) const {
  return const_cast<Form&>(*this)[controlName];
}

Timer& Form::TimerNamed(const std::string& timerName) {
  for (auto& t : timers)
    if (t.name == timerName) return t;
  std::abort();
}

const Timer& Form::TimerNamed(const std::string& timerName) const {
  return const_cast<Form&>(*this).TimerNamed(timerName);
}

void ChooseOption(Form& form, const std::string& name) {
  // Only option buttons with exactly this group string change; other kinds of control in the same
  // group are left as they are.
  const std::string group = form[name].group;
  for (auto& c : form.controls)
    if (c.kind == ControlKind::OptionButton && c.group == group) c.value = c.name == name ? 1 : 0;
}

void AutoSizeLabel(WindowHost& host, Control& label) {
  label.rect.height = host.MeasureText(label.font, label.text, label.rect.width).height;
}

bool AskModal(WindowHost& host, Form& form, const std::string& yes, const std::string& no) {
  bool answer = false;
  FormEvents events;
  // The handlers capture answer and events by reference, which holds because ShowModal returns
  // only once close is set; clicks on any other control leave the loop running.
  events.onClick = [&](const std::string& control) {
    if (control == yes || control == no) {
      answer = control == yes;
      events.close = true;
    }
  };
  events.onCloseRequest = [&] {
    answer = false;
    events.close = true;
  };
  host.ShowModal(form, events);
  return answer;
}

}  // namespace nyx::ui
