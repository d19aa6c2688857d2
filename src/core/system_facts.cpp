/*
 * Turns raw byte counts and registry readings into the texts that the log header and the
 * requirement checks show, and fills ctx.Facts from the platform. SizeText picks B, K or M by
 * whole division and switches to gigabytes in hundredths above that. MemorySizeText first snaps
 * megabyte and gigabyte counts to nominal module sizes, because installed memory reads a little
 * under or over its size. MeasureSystemFacts reads each fact through ctx.platform and leaves it
 * empty or zero when the platform gives no answer.
 */
#include "core/system_facts.h"

#include <cstdlib>

#include "base/text.h"
#include "core/run_context.h"

namespace nyx {

namespace {

constexpr uint64_t kK = 1024, kM = kK * 1024, kG = kM * 1024;
constexpr char kProcessorKey[] = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\";

// Gigabytes in hundredths, cut.
uint64_t HundredthsOfG(uint64_t bytes) { return bytes / kG * 100 + bytes % kG * 100 / kG; }

// Writes up to two decimals with no trailing zero: 150 gives "1.5G", 205 gives "2.05G", 300 gives
// "3G".
std::string GigabyteText(uint64_t hundredths) {
  std::string text = std::to_string(hundredths / 100);
  if (hundredths % 100 > 0) {
    // Adding 100 keeps a leading zero, so 5 hundredths become "05" rather than "5".
    std::string digits = std::to_string(100 + hundredths % 100).substr(1);
    if (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text + "G";
}

// Megabyte counts that a memory module of the nominal size reports, and that
// size.
struct MegabyteWindow {
  uint64_t from, to, nominal;
};
// Each window runs from 2 MB under to 2 MB over its nominal size; a count outside every window
// keeps its plain size text.
constexpr MegabyteWindow kMegabyteWindows[] = {
    {30, 34, 32},    {62, 66, 64},    {94, 98, 96},    {126, 130, 128},
    {254, 258, 256}, {510, 514, 512}, {766, 770, 768},
};

// The nominal gigabyte size (in hundredths) within 0.01 of `hundredths`;
// `hundredths` itself when there is none. Only 4 G takes nothing above it.
uint64_t SnappedGigabytes(uint64_t hundredths) {
  struct Range {
    uint64_t first, last, step;
  };
  constexpr Range kNominal[] = {
      {150, 1600, 50}, {1700, 3200, 100}, {3400, 10000, 200}, {11200, 25600, 1600}};
  // Nominal sizes are 1.5 G to 16 G in halves, 17 G to 32 G in wholes, 34 G to 100 G in twos and
  // 112 G to 256 G in steps of 16. For example, 299 hundredths meets n = 300 (300 <= 300 and 299
  // <= 301), so it reads "3G".
  for (const Range& r : kNominal)
    for (uint64_t n = r.first; n <= r.last; n += r.step) {
      // With no room above 4 G, 401 hundredths matches no n and stays "4.01G".
      const uint64_t above = n == 400 ? 0 : 1;
      if (hundredths + 1 >= n && hundredths <= n + above) return n;
    }
  return hundredths;
}

// The "~MHz" value of one processor, as a number value or as text (decimal,
// or hexadecimal after "0x").
std::optional<uint64_t> ProcessorMhz(Platform& platform, int n) {
  const std::string key = kProcessorKey + std::to_string(n);
  if (auto number =
          platform.RegistryNumber(RegistryRoot::LocalMachine, key, "~MHz", RegistryView::Bits32))
    return *number;
  auto text = platform.RegistryString(RegistryRoot::LocalMachine, key, "~MHz", RegistryView::Bits32);
  if (!text) return std::nullopt;
  const std::string t = Trim(*text);
  // After "0x", strtoull reads hexadecimal; text with no digits reads 0, which still counts as a
  // value in the pairwise sum.
  const bool hex = Upper(t.substr(0, 2)) == "0X";
  return std::strtoull(t.c_str() + (hex ? 2 : 0), nullptr, hex ? 16 : 10);
}

}  // namespace

std::string SizeText(uint64_t bytes) {
  if (bytes < kK) return std::to_string(bytes) + "B";
  if (bytes < kM) return std::to_string(bytes / kK) + "K";
  if (bytes < kG) return std::to_string(bytes / kM) + "M";
  return GigabyteText(HundredthsOfG(bytes));
}

// Memory of 1022 MB up to 1 G reads "1G"; under 1 M, or between windows such as 200 MB, it falls
// through to SizeText.
std::string MemorySizeText(uint64_t bytes) {
  if (bytes >= kM && bytes < kG) {
    const uint64_t megabytes = bytes / kM;
    if (megabytes >= 1022) return "1G";
    for (const MegabyteWindow& w : kMegabyteWindows)
      if (megabytes >= w.from && megabytes <= w.to) return std::to_string(w.nominal) + "M";
  }
  if (bytes >= kG) return GigabyteText(SnappedGigabytes(HundredthsOfG(bytes)));
  return SizeText(bytes);
}

uint64_t ProcessorSpeedMhz(Platform& platform) {
  std::optional<uint64_t> mhz[4];
  for (int n = 0; n < 4; ++n) mhz[n] = ProcessorMhz(platform, n);
  // Pairwise: a processor counts only when the one before it has a value.
  uint64_t speed = 0;
  // Four readings of 2000 sum to 8000. With processors 0, 1 and 3 readable, processor 3 is skipped
  // because processor 2 has no value.
  if (mhz[0] && mhz[1]) speed = *mhz[0] + *mhz[1];
  if (mhz[1] && mhz[2]) speed += *mhz[2];
  if (mhz[2] && mhz[3]) speed += *mhz[3];
  // A single readable processor 0 gives its own speed.
  if (speed == 0 && mhz[0]) speed = *mhz[0];
  return speed;
}

void MeasureSystemFacts(RunContext& ctx, const std::string& drive) {
  Platform& p = ctx.platform;
  SystemFacts& f = ctx.Facts;
  f.AdminAccount = p.IsAdministrator();
  const auto display = p.PrimaryDisplaySize();
  f.VideoWidth = display ? display->width : 0;
  f.VideoHeight = display ? display->height : 0;
  f.VideoBits = p.DisplayBitsPerPixel().value_or(0);
  const uint64_t mhz = ProcessorSpeedMhz(p);
  f.CpuSpeed = mhz > 0 ? std::to_string(mhz) + " Mhz" : "";
  // Cleared first so that an empty drive letter or an unanswered query leaves the text empty
  // rather than a value from an earlier measurement.
  f.DiskTotal.clear();
  f.DiskFree.clear();
  if (!drive.empty()) {
    const std::string root = drive + ":\\";
    if (auto total = p.DiskTotalBytes(root)) f.DiskTotal = SizeText(*total);
    if (auto free = p.DiskFreeBytes(root)) f.DiskFree = SizeText(*free);
  }
  const auto memory = p.PhysicalMemory();
  f.MemoryTotal = memory ? MemorySizeText(memory->totalBytes) : "";
  f.MemoryFree = memory ? SizeText(memory->freeBytes) : "";
}

}  // namespace nyx
