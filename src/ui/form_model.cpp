#include "ui/form_model.h"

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

}  // namespace nyx::ui
