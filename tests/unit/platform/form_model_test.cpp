/*
 * Tests the form model as driven by HeadlessHost: clicking option buttons within groups, choosing
 * and double-clicking list entries and the events these raise, and actions the host refuses.
 * ChoicesForm builds a fresh form for each case, so the cases never share state.
 */
#include "platform/form_model.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fake/headless_host.h"

namespace nyx {
namespace {

using test::HeadlessHost;
using ui::Control;
using ui::ControlKind;

// An option button in the named group, with a starting value of 0 or 1.
Control Option(const char* name, const char* group, int value = 0) {
  Control c{name, ControlKind::OptionButton};
  c.group = group;
  c.value = value;
  return c;
}

// Lists start with no selection, so the first Choose of any entry counts as a change.
Control List(const char* name, ControlKind kind, std::vector<std::string> items) {
  Control c{name, kind};
  c.items = std::move(items);
  c.value = ui::kNoSelection;
  return c;
}

// Two groups of options, a check box, a combo box and a list box.
ui::Form ChoicesForm() {
  ui::Form f;
  f.name = "Choices";
  Control frame{"fraKind", ControlKind::Frame};
  frame.text = "Kind";
  f.controls = {frame,
                Option("optFull", "kind", 1),
                Option("optCustom", "kind"),
                Option("optMinimal", "kind"),
                Option("optAllUsers", "scope", 1),
                Option("optJustMe", "scope"),
                Control{"chkDesktop", ControlKind::CheckBox},
                List("cboLanguage", ControlKind::ComboBox, {"English", "Deutsch"}),
                List("lstFolders", ControlKind::ListBox, {"A", "B", "C"})};
  return f;
}

TEST(FormModel, ChoosingAnOptionClearsOnlyItsGroup) {
  struct Case {
    std::vector<const char*> clicks;
    std::vector<int> values;  // full, custom, minimal, all users, just me
  };
  // Clicking an option sets it and clears only the others in its group; clicking an option that is
  // already set still raises onClick, so every click is counted.
  const Case cases[] = {
      {{}, {1, 0, 0, 1, 0}},
      {{"optCustom"}, {0, 1, 0, 1, 0}},
      {{"optCustom", "optMinimal"}, {0, 0, 1, 1, 0}},
      {{"optJustMe"}, {1, 0, 0, 0, 1}},
      {{"optMinimal", "optMinimal"}, {0, 0, 1, 1, 0}},
      {{"optJustMe", "optCustom", "optAllUsers"}, {0, 1, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    ui::Form f = ChoicesForm();
    ui::FormEvents e;
    std::vector<std::string> clicked;
    e.onClick = [&](const std::string& name) { clicked.push_back(name); };
    for (const char* name : c.clicks) HeadlessHost::Click(f, e, name);
    std::vector<int> values;
    for (const char* name : {"optFull", "optCustom", "optMinimal", "optAllUsers", "optJustMe"})
      values.push_back(f[name].value);
    EXPECT_EQ(values, c.values) << c.clicks.size();
    EXPECT_EQ(clicked.size(), c.clicks.size());
    EXPECT_EQ(f["chkDesktop"].value, 0);
  }
}

TEST(FormModel, ChoosingAListEntryRaisesChangeOnlyWhenItChanges) {
  ui::Form f = ChoicesForm();
  ui::FormEvents e;
  std::vector<std::string> events;
  // The handler reads the value at the time of the event, so the recorded text shows the new
  // selection is already stored when onChange runs.
  e.onChange = [&](const std::string& name) { events.push_back("change " + name + " " +
                                                               std::to_string(f[name].value)); };
  e.onDoubleClick = [&](const std::string& name) { events.push_back("double " + name); };
  HeadlessHost::Choose(f, e, "cboLanguage", 1);
  // Choosing the entry that is already selected raises no change event.
  HeadlessHost::Choose(f, e, "cboLanguage", 1);
  HeadlessHost::Choose(f, e, "lstFolders", 2);
  // Double-clicking the selected entry raises only the double-click event; double-clicking entry 0
  // first changes the selection, then raises the double-click.
  HeadlessHost::DoubleClick(f, e, "lstFolders", 2);
  HeadlessHost::DoubleClick(f, e, "lstFolders", 0);
  EXPECT_EQ(events, (std::vector<std::string>{"change cboLanguage 1", "change lstFolders 2",
                                              "double lstFolders", "change lstFolders 0",
                                              "double lstFolders"}));
}

TEST(FormModel, TheHeadlessHostRefusesWhatAUserCannotDo) {
  struct Case {
    const char* name;
    std::function<void(ui::Form&, ui::FormEvents&)> act;
  };
  // Each action must throw std::logic_error; optFull staying 1 shows that no option was changed.
  const Case cases[] = {
      {"entry past the end", [](ui::Form& f, ui::FormEvents& e) {
         HeadlessHost::Choose(f, e, "lstFolders", 3);
       }},
      {"negative entry", [](ui::Form& f, ui::FormEvents& e) {
         HeadlessHost::Choose(f, e, "cboLanguage", -1);
       }},
      {"choose in a check box", [](ui::Form& f, ui::FormEvents& e) {
         HeadlessHost::Choose(f, e, "chkDesktop", 0);
       }},
      {"double click on a combo box", [](ui::Form& f, ui::FormEvents& e) {
         HeadlessHost::DoubleClick(f, e, "cboLanguage", 0);
       }},
      {"hidden list", [](ui::Form& f, ui::FormEvents& e) {
         f["lstFolders"].visible = false;
         HeadlessHost::Choose(f, e, "lstFolders", 0);
       }},
      {"disabled option", [](ui::Form& f, ui::FormEvents& e) {
         f["optCustom"].enabled = false;
         HeadlessHost::Click(f, e, "optCustom");
       }},
  };
  for (const auto& c : cases) {
    ui::Form f = ChoicesForm();
    ui::FormEvents e;
    EXPECT_THROW(c.act(f, e), std::logic_error) << c.name;
    EXPECT_EQ(f["optFull"].value, 1) << c.name;
  }
}

}  // namespace
}  // namespace nyx
