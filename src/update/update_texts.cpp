/*
 * Builds the window's texts: the heading over the bar, sizes in steps of 1024, and the line under
 * the bar with an estimate of the time left from the rate so far.
 */
#include "update/update_texts.h"

namespace nyx::update {

namespace {

std::string OneDecimal(std::uint64_t bytes, std::uint64_t unit, const char* name) {
  // Rounds to the nearest tenth: 1,300,000 bytes in MB gives (13,000,000 + 524,288) / 1,048,576 =
  // 12 tenths, "1.2 MB".
  const std::uint64_t tenths = (bytes * 10 + unit / 2) / unit;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + name;
}

}  // namespace

std::string StageHeading(UpdateView::Stage stage, const std::string& component, std::size_t number,
                         std::size_t count) {
  using Stage = UpdateView::Stage;
  // The place in the list shows only when more than one component is run.
  const std::string of =
      count > 1 ? " (" + std::to_string(number) + " of " + std::to_string(count) + ")" : "";
  switch (stage) {
    case Stage::Reading: return "Reading the list of components...";
    case Stage::Downloading: return "Downloading " + component + of;
    case Stage::Verifying: return "Checking " + component + of;
    case Stage::Installing: return "Installing " + component + of;
  }
  return "";
}

std::string SizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
  if (bytes < kKB) return std::to_string(bytes) + " bytes";
  if (bytes < kMB) return std::to_string((bytes + kKB / 2) / kKB) + " KB";
  if (bytes < kGB) return OneDecimal(bytes, kMB, "MB");
  return OneDecimal(bytes, kGB, "GB");
}

std::string ProgressText(std::uint64_t done, std::uint64_t total, std::uint64_t elapsedMs) {
  std::string text = SizeText(done) + " of " + SizeText(total);
  // No estimate in the first second or before any byte; done >= total also keeps total - done
  // below from wrapping.
  if (elapsedMs < 1000 || done == 0 || done >= total) return text;
  // Rate so far; whole seconds, rounded up, so the last second still shows.
  const std::uint64_t leftMs = (total - done) * elapsedMs / done;
  const std::uint64_t seconds = (leftMs + 999) / 1000;
  if (seconds < 90)
    return text + ", about " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") +
           " left";
  // From 90 seconds on, minutes to the nearest: 150 seconds give (150 + 30) / 60 = 3.
  const std::uint64_t minutes = (seconds + 30) / 60;
  return text + ", about " + std::to_string(minutes) + " minutes left";
}

}  // namespace nyx::update
