// The texts of the updater's window, apart from the messages a run ends
// with (update_run.cpp), so that the window and the tests share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "update/update_services.h"

namespace nyx::update {

constexpr char kWindowCaption[] = "Component Download";
constexpr char kCancelText[] = "Cancel";
constexpr char kCloseText[] = "Close";
constexpr char kCancellingText[] = "Cancelling...";
constexpr char kInstallingDetail[] = "Waiting for the installer to end...";
constexpr char kNotInstalledHeading[] = "Not installed";

// "Downloading MSI31 (1 of 2)" and the like, over the bar.
std::string StageHeading(UpdateView::Stage stage, const std::string& component, std::size_t number,
                         std::size_t count);

// "1.2 MB of 3.4 MB, about 12 seconds left": the text under the bar after
// `elapsedMs` of a download. The time left comes once a second has passed.
std::string ProgressText(std::uint64_t done, std::uint64_t total, std::uint64_t elapsedMs);

// "812 bytes", "245 KB", "1.3 MB", "2.0 GB".
std::string SizeText(std::uint64_t bytes);

}  // namespace nyx::update
