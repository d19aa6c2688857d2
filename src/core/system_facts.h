// What the log header reports about the computer, measured when the header
// is written, and the size and speed texts that the requirement checks use.
#pragma once

#include <cstdint>
#include <string>

namespace nyx {

class Platform;
struct RunContext;

// A size as the requirement checks write it: "512B", "300K", "700M", "1.5G".
// Gigabytes keep two decimals, cut (not rounded); B, K and M whole numbers.
std::string SizeText(uint64_t bytes);

// The size text of installed memory, snapped to the nominal module sizes:
// 255 MB reads "256M", 2.99 GB reads "3G".
std::string MemorySizeText(uint64_t bytes);

// The processor speed in MHz from the "~MHz" values of processors 0 to 3,
// summed as the processor requirement counts them; 0 when none is readable.
uint64_t ProcessorSpeedMhz(Platform& platform);

// Measures the computer into ctx.Facts (all but the prerequisite results);
// `drive` is the letter of the drive whose space is reported. What Windows
// does not answer stays unknown.
void MeasureSystemFacts(RunContext& ctx, const std::string& drive);

}  // namespace nyx
