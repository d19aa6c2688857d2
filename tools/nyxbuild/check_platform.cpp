/*
 * Gives CheckPlatform the answers that need more than a constant: message texts taken from the
 * English table, special folder paths made up from their id, a fixed Windows version, and
 * Windows-1252 text conversion. The table is built on first use and shared by EnglishMessage and
 * OwnString. EnglishMessage takes a number within the English part of the table, while OwnString
 * looks up the number exactly as given.
 */
#include "check_platform.h"

#include <map>

#include "core/language.h"
#include "definition_text.h"

namespace nyxbuild {

namespace {

// Built once on first use from the included entries, keyed by the full message number, and shared
// by EnglishMessage and OwnString.
const std::map<int, std::string>& EnglishTable() {
  static const std::map<int, std::string> table = {
#include "english_messages.inc"
  };
  return table;
}

}  // namespace

std::string EnglishMessage(int id) {
  const auto& table = EnglishTable();
  // Adds the English base to id. A missing entry gives an empty string, not an error.
  const auto it = table.find(nyx::MessageBase(nyx::Language::English) + id);
  return it == table.end() ? "" : it->second;
}

std::optional<std::string> CheckPlatform::SpecialFolder(int id) {
  static const char kHex[] = "0123456789ABCDEF";
  // Appends the low byte of id as two hex digits, so id 0x1A gives "...Folder1A". Ids from 0 to
  // 255 each get their own path, and a value is always returned.
  return std::string("C:\\Users\\Publisher\\Folder") + kHex[(id >> 4) & 15] + kHex[id & 15];
}

nyx::WindowsVersion CheckPlatform::QueryVersion() {
  // The same fixed version is returned on every call, so every check sees one system.
  nyx::WindowsVersion v;
  v.major = 6;
  v.minor = 1;
  v.build = 7601;
  v.platformId = 2;
  v.extendedAvailable = true;
  v.servicePackMajor = 1;
  v.productType = 1;
  return v;
}

std::optional<std::string> CheckPlatform::OwnString(int id) {
  const auto& table = EnglishTable();
  // Looks up id as given, without the English base that EnglishMessage adds.
  const auto it = table.find(id);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// Both directions always go through Windows-1252, whatever the system would use.
std::string CheckPlatform::AnsiToUtf8(const nyx::Bytes& text) { return Windows1252ToUtf8(text); }
nyx::Bytes CheckPlatform::Utf8ToAnsi(const std::string& text) { return Utf8ToWindows1252(text); }

}  // namespace nyxbuild
