/*
 * Keeps a drive list in step with one chosen drive. SetDriveList rebuilds the entries as "X:" and
 * selects the requested one, and ChosenDrive reads the selected entry's letter back.
 */
#include "ui/drive_list.h"

#include <algorithm>

#include "base/text.h"
#include "core/run_context.h"

namespace nyx::ui {

namespace {

// Keeps only the first character, upper-cased, so "d:\data" becomes "D:".
std::string DriveItem(const std::string& letter) { return Upper(letter.substr(0, 1)) + ":"; }

}  // namespace

std::string SetDriveList(RunContext& ctx, Control& list, const std::string& letter) {
  list.items.clear();
  if (ctx.installWindowHooks.ListDrives)
    for (const std::string& d : ctx.installWindowHooks.ListDrives(ctx))
      if (!d.empty()) list.items.push_back(DriveItem(d));
  const std::string item = DriveItem(letter);
  auto at = std::find(list.items.begin(), list.items.end(), item);
  // An unlisted drive is appended, so value always indexes a real entry.
  if (at == list.items.end()) at = list.items.insert(list.items.end(), item);
  list.value = static_cast<int>(at - list.items.begin());
  return Upper(letter.substr(0, 1));
}

std::string ChosenDrive(const Control& list) {
  // A negative or past-the-end index counts as no choice.
  if (list.value < 0 || list.value >= static_cast<int>(list.items.size())) return {};
  return list.items[static_cast<size_t>(list.value)].substr(0, 1);
}

}  // namespace nyx::ui
