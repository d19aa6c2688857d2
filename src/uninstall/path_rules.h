// What the paths of an uninstall definition file may name. A damaged or
// tampered file must not make the uninstaller empty a drive, the Windows
// folder or a user's own folders: such a file is refused as a whole, before
// anything is removed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nyx::uninstall {

// The folders of the computer that are never removed or emptied, nor any
// folder above them. Each is given in every form a path may take (long and
// short names); drive and share roots are protected without being listed.
struct ProtectedPlaces {
  std::vector<std::string> Folders;
  // Where no group of files (a pattern or a whole folder) is deleted: the
  // Windows folder, and with it the system folders.
  std::vector<std::string> NoGroups;
};

// Why a path may not be used; nullopt when its form is sound: a full path on
// a drive ("C:\...") or a share ("\\server\share\..."), without relative
// parts ("." or ".."), empty parts, parts ending in a dot or blank (Windows
// drops those, so "C:\Windows." would be the Windows folder), device
// prefixes, characters no file name holds, and wildcards only in its last
// part when `wildcards` allows them.
std::optional<std::string> PathFormProblem(const std::string& path, bool wildcards);

// A drive or share root ("C:\", "C:", "\\server\share").
bool IsRoot(const std::string& path);

// True when `path` (in any of its `forms`) is a root, a protected folder or
// a folder above one.
bool IsProtected(const std::vector<std::string>& forms, const ProtectedPlaces& places);

// True when `path` (in any of its `forms`) lies in a folder where no group
// of files is deleted.
bool InNoGroupPlace(const std::vector<std::string>& forms, const ProtectedPlaces& places);

// The folder part and the name part of a path.
std::string ParentOf(const std::string& path);
std::string NameOf(const std::string& path);

bool HasWildcard(const std::string& text);

// The system's wildcard match of a name, without case; "*.*" and "*" match
// every name. Used to hold the system's search to the pattern as written:
// the search also matches short names, so "*.log" would find "a.logx".
bool MatchesPattern(const std::string& pattern, const std::string& name);

// A plain file name: no folder part, no wildcard, not "." or "..".
bool IsPlainFileName(const std::string& name);

}  // namespace nyx::uninstall
