#include "ui/form_model.h"

#include <stdexcept>

namespace nyx::ui {

Control& Form::operator[](const std::string& controlName) {
  for (auto& c : controls)
    if (c.name == controlName) return c;
  throw std::logic_error("no control " + controlName + " on " + name);
}

const Control& Form::operator[](const std::string& controlName) const {
  return const_cast<Form&>(*this)[controlName];
}

}  // namespace nyx::ui
