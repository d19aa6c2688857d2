/*
 * Reads the list file of a folder, registers each path it names and logs the outcome, then deletes
 * the list. Lines are split on CR or LF, trimmed and checked for a sound path form. A "<64BIT>"
 * line is registered with file system redirection turned off; every other line goes through
 * CallServer.
 */
#include "uninstall/register_later.h"

#include "base/text.h"
#include "engine/com_registration.h"
#include "uninstall/path_rules.h"

namespace nyx::uninstall {

namespace {

constexpr char kBits64[] = "<64BIT>";

}  // namespace

std::vector<std::string> RegisterListedFiles(Platform& platform, const std::string& folder) {
  std::vector<std::string> log;
  const std::string list = WithoutTrailingBackslash(Trim(folder)) + "\\" + kRegisterLaterList;
  // A bad list path or an unreadable list returns an empty log and leaves the list in place.
  if (PathFormProblem(list, false)) return log;
  const auto bytes = platform.ReadWholeFile(list);
  if (!bytes) return log;
  // When the query gives no answer, Windows is taken as 32-bit, so every "<64BIT>" line is
  // skipped.
  const bool windows64 = platform.QueryRunsOn64BitWindows().value_or(false);
  const std::string text = platform.AnsiToUtf8(*bytes);
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string path = Trim(text.substr(start, end - start));
    start = end + 1;
    const bool bits64 = Upper(path).rfind(kBits64, 0) == 0;
    if (bits64) path = Trim(path.substr(std::char_traits<char>::length(kBits64)));
    // Empty lines, including the one between CR and LF, and malformed paths are skipped without a
    // log line.
    if (path.empty() || PathFormProblem(path, false)) continue;
    bool registered;
    if (bits64) {
      // On 32-bit Windows a 64-bit file never came.
      if (!windows64 || !platform.DisableFsRedirection()) continue;
      registered = CallServer64(platform, platform.SystemFolder(), path, ServerCall::Register);
      // Redirection is restored right after the call, so later lines and the list's deletion use
      // the normal view.
      platform.RevertFsRedirection();
    } else {
      registered = CallServer(platform, path, ServerCall::Register);
    }
    log.push_back((registered ? "Registered: " : "Not registered: ") + path);
  }
  // Cleared first, because Windows does not delete a read-only file.
  platform.SetAttributes(list, attr::Normal);
  platform.DeleteOneFile(list);
  return log;
}

}  // namespace nyx::uninstall
