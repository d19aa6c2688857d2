// The fake Windows' registry: keys with typed values in the two views of a
// 64-bit Windows, and keys that refuse changes.
#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "fake/fake_windows.h"

namespace nyx::test {

namespace {

// The path as the registry compares it: upper case, no closing backslash.
std::string Normal(const std::string& path) {
  // Strips every trailing backslash, so "Software\Foo\\" becomes "SOFTWARE\FOO", and a path of
  // only backslashes becomes empty, the root of the hive.
  std::string p = Upper(path);
  while (!p.empty() && p.back() == '\\') p.pop_back();
  return p;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Which part of the registry a view reaches at `path` (upper case).
std::string Part(RegistryRoot root, const std::string& path, RegistryView view) {
  // Expects a Normal path. Under local machine and current user, only keys strictly below SOFTWARE
  // (or SOFTWARE\CLASSES) are split, so those keys themselves are shared; under classes root every
  // key except the root is split. Example: local machine, SOFTWARE\X, 64-bit view gives "64",
  // while SYSTEM\X gives "shared" in either view.
  const bool apart = (root == RegistryRoot::ClassesRoot && !path.empty()) ||
                     (root == RegistryRoot::LocalMachine && StartsWith(path, "SOFTWARE\\")) ||
                     (root == RegistryRoot::CurrentUser && StartsWith(path, "SOFTWARE\\CLASSES\\"));
  if (!apart) return "shared";
  return view == RegistryView::Bits32 ? "32" : "64";
}

}  // namespace

std::string FakeWindows::RegistryId(RegistryRoot root, const std::string& path,
                                    RegistryView view) {
  const std::string p = Normal(path);
  return std::to_string(int(root)) + "|" + Part(root, p, view) + "|" + p;
}

FakeWindows::RegistryKey* FakeWindows::FindRegistryKey(RegistryRoot root, const std::string& path,
                                                       RegistryView view) {
  // Only this non-const lookup makes the root key (empty path) on demand, so here the root is
  // always found, which ends CreateRegistryKey's upward walk. The const overload returns null for
  // a root never made.
  if (Normal(path).empty()) return &MakeRegistryKey(root, "", view);
  auto it = registry_.find(RegistryId(root, path, view));
  return it == registry_.end() ? nullptr : &it->second;
}

const FakeWindows::RegistryKey* FakeWindows::FindRegistryKey(RegistryRoot root,
                                                             const std::string& path,
                                                             RegistryView view) const {
  auto it = registry_.find(RegistryId(root, path, view));
  return it == registry_.end() ? nullptr : &it->second;
}

// An existing id returns its key unchanged, with values and denial kept. A new key stores the path
// with trailing backslashes cut but in the case given.
FakeWindows::RegistryKey& FakeWindows::MakeRegistryKey(RegistryRoot root, const std::string& path,
                                                       RegistryView view) {
  std::string p = path;
  while (!p.empty() && p.back() == '\\') p.pop_back();
  // Parents first, as the registry makes them.
  const size_t slash = p.rfind('\\');
  // Recursing on the part before the last backslash makes "A\B\C" create A, then A\B, then A\B\C,
  // so registryOrder_ lists parents first.
  if (slash != std::string::npos) MakeRegistryKey(root, p.substr(0, slash), view);
  const std::string id = RegistryId(root, p, view);
  auto it = registry_.find(id);
  if (it != registry_.end()) return it->second;
  registryOrder_.push_back(id);
  RegistryKey key{root, p, Part(root, Normal(p), view), {}, false};
  return registry_.emplace(id, std::move(key)).first->second;
}

void FakeWindows::AddRegistryKey(RegistryRoot root, const std::string& key, RegistryView view) {
  MakeRegistryKey(root, key, view);
}

void FakeWindows::AddRegistryValue(RegistryRoot root, const std::string& key,
                                   const std::string& name, const ::nyx::RegistryValue& value,
                                   RegistryView view) {
  // Keyed by the upper-cased name with the name kept as given, so writing "path" replaces "Path"
  // and takes the new spelling.
  MakeRegistryKey(root, key, view).values[Upper(name)] = {name, value};
}

void FakeWindows::AddRegistryString(RegistryRoot root, const std::string& key,
                                    const std::string& name, const std::string& value,
                                    RegistryView view) {
  AddRegistryValue(root, key, name, {RegistryValueType::Text, value, 0}, view);
}

void FakeWindows::AddRegistryNumber(RegistryRoot root, const std::string& key,
                                    const std::string& name, uint32_t value, RegistryView view) {
  AddRegistryValue(root, key, name, {RegistryValueType::Number, "", value}, view);
}

void FakeWindows::DenyRegistryChanges(RegistryRoot root, const std::string& key,
                                      RegistryView view) {
  // Makes the key if it is missing. Value writes, value deletes and key deletion check this flag,
  // and CreateRegistryKey checks it on the nearest existing ancestor; subkeys that already exist
  // keep their own flag.
  MakeRegistryKey(root, key, view).denied = true;
}

std::optional<::nyx::RegistryValue> FakeWindows::StoredRegistryValue(RegistryRoot root,
                                                                     const std::string& key,
                                                                     const std::string& name,
                                                                     RegistryView view) const {
  const RegistryKey* k = FindRegistryKey(root, key, view);
  if (!k) return std::nullopt;
  auto it = k->values.find(Upper(name));
  if (it == k->values.end()) return std::nullopt;
  return it->second.second;
}

// Gives creation order from registryOrder_, skipping the root key and keys of other roots. A key
// is kept when its part is the one this view reaches at its path, so shared keys show in both
// views.
std::vector<std::string> FakeWindows::RegistryKeys(RegistryRoot root, RegistryView view) const {
  std::vector<std::string> out;
  for (const std::string& id : registryOrder_) {
    auto it = registry_.find(id);
    if (it == registry_.end() || it->second.root != root || it->second.path.empty()) continue;
    if (it->second.part == Part(root, Normal(it->second.path), view)) out.push_back(it->second.path);
  }
  return out;
}

bool FakeWindows::RegistryKeyExists(RegistryRoot root, const std::string& subKey,
                                    RegistryView view) {
  return FindRegistryKey(root, subKey, view) != nullptr;
}

std::optional<std::string> FakeWindows::RegistryString(RegistryRoot root,
                                                       const std::string& subKey,
                                                       const std::string& valueName,
                                                       RegistryView view) {
  const auto v = StoredRegistryValue(root, subKey, valueName, view);
  // Expandable text comes back unexpanded, and a number stored under this name gives nullopt.
  if (!v || (v->type != RegistryValueType::Text && v->type != RegistryValueType::ExpandableText))
    return std::nullopt;
  return v->text;
}

std::optional<uint32_t> FakeWindows::RegistryNumber(RegistryRoot root, const std::string& subKey,
                                                    const std::string& valueName,
                                                    RegistryView view) {
  const auto v = StoredRegistryValue(root, subKey, valueName, view);
  if (!v || v->type != RegistryValueType::Number) return std::nullopt;
  return v->number;
}

bool FakeWindows::SetRegistryString(RegistryRoot root, const std::string& subKey,
                                    const std::string& valueName, const std::string& value,
                                    bool expandable, RegistryView view) {
  // Makes two change calls in order, CreateRegistryKey then WriteRegistryValue, each counted even
  // when the key already exists. Either failure gives false.
  if (CreateRegistryKey(root, subKey, view) != kRegistryOk) return false;
  const auto type = expandable ? RegistryValueType::ExpandableText : RegistryValueType::Text;
  return WriteRegistryValue(root, subKey, valueName, {type, value, 0}, view) == kRegistryOk;
}

uint32_t FakeWindows::ReadRegistryValue(RegistryRoot root, const std::string& subKey,
                                        const std::string& valueName, RegistryView view,
                                        ::nyx::RegistryValue& value) {
  const auto v = StoredRegistryValue(root, subKey, valueName, view);
  if (!v) return kRegistryNotFound;
  value = *v;
  return kRegistryOk;
}

uint32_t FakeWindows::CreateRegistryKey(RegistryRoot root, const std::string& subKey,
                                        RegistryView view) {
  if (InjectedFault("CreateRegistryKey", subKey)) return kRegistryAccessDenied;
  // Refused when the parent of the first missing level refuses changes.
  std::string p = subKey;
  while (!p.empty() && p.back() == '\\') p.pop_back();
  // An existing key succeeds without its denial being checked, after the change call was counted.
  if (FindRegistryKey(root, p, view)) return kRegistryOk;
  std::string parent = p;
  // Walks up one level at a time to the nearest existing ancestor; the root is always found, so
  // the loop ends. Example: with only A present, creating A\B\C tests A\B, then A, and A's denial
  // decides.
  for (;;) {
    const size_t slash = parent.rfind('\\');
    parent = slash == std::string::npos ? "" : parent.substr(0, slash);
    if (const RegistryKey* k = FindRegistryKey(root, parent, view)) {
      // The roots of the machine's hives and of the users take no new keys.
      const bool hiveRoot = Normal(parent).empty() && (root == RegistryRoot::LocalMachine ||
                                                       root == RegistryRoot::Users);
      // So under local machine or users, a new top-level key is refused, and so is SOFTWARE\X
      // while SOFTWARE is missing.
      if (k->denied || hiveRoot) return kRegistryAccessDenied;
      break;
    }
  }
  // Makes every missing level between that ancestor and the key, parents first.
  MakeRegistryKey(root, p, view);
  return kRegistryOk;
}

uint32_t FakeWindows::WriteRegistryValue(RegistryRoot root, const std::string& subKey,
                                         const std::string& valueName,
                                         const ::nyx::RegistryValue& value, RegistryView view) {
  if (InjectedFault("WriteRegistryValue", subKey + "|" + valueName)) return kRegistryAccessDenied;
  RegistryKey* k = FindRegistryKey(root, subKey, view);
  // A write never makes the key; the key must already exist in this view's part.
  if (!k) return kRegistryNotFound;
  if (k->denied) return kRegistryAccessDenied;
  k->values[Upper(valueName)] = {valueName, value};
  return kRegistryOk;
}

uint32_t FakeWindows::DeleteRegistryValue(RegistryRoot root, const std::string& subKey,
                                          const std::string& valueName, RegistryView view) {
  if (InjectedFault("DeleteRegistryValue", subKey + "|" + valueName)) return kRegistryAccessDenied;
  RegistryKey* k = FindRegistryKey(root, subKey, view);
  if (!k) return kRegistryNotFound;
  if (k->denied) return kRegistryAccessDenied;
  return k->values.erase(Upper(valueName)) ? kRegistryOk : kRegistryNotFound;
}

std::optional<std::vector<std::string>> FakeWindows::ListRegistrySubKeys(
    RegistryRoot root, const std::string& subKey, RegistryView view) {
  if (!FindRegistryKey(root, subKey, view)) return std::nullopt;
  // Children are the keys whose normalised path starts with the parent plus a backslash; for the
  // root, every key qualifies.
  const std::string prefix = Normal(subKey).empty() ? "" : Normal(subKey) + "\\";
  std::vector<std::string> names;
  for (const std::string& id : registryOrder_) {
    const RegistryKey& k = registry_.at(id);
    const std::string path = Normal(k.path);
    if (k.root != root || path.empty() || k.part != Part(root, path, view)) continue;
    if (!StartsWith(path, prefix) || path.size() == prefix.size()) continue;
    // Cut from the stored path, so names keep the case they were created with. Stored paths carry
    // no trailing backslash, so the prefix length fits them.
    const std::string rest = k.path.substr(prefix.size());
    // Direct children only: under A, A\B gives B, while A\B\C leaves B\C and is skipped.
    if (rest.find('\\') == std::string::npos) names.push_back(rest);
  }
  return names;
}

// The fake keeps typed values; their raw form is the text (or the number's
// four bytes), enough to write them back unchanged.
std::optional<std::vector<RawRegistryValue>> FakeWindows::ListRegistryValues(
    RegistryRoot root, const std::string& subKey, RegistryView view) {
  const RegistryKey* k = FindRegistryKey(root, subKey, view);
  if (!k) return std::nullopt;
  std::vector<RawRegistryValue> values;
  // The map is ordered by upper-cased name, so values list in that order under their written
  // names.
  for (const auto& [upper, named] : k->values) {
    const ::nyx::RegistryValue& v = named.second;
    // Kind 3 with the text as data, unless one of the three types below matches. Those kinds are
    // the ones WriteRawRegistryValue maps back.
    RawRegistryValue raw{named.first, 3, v.text};
    if (v.type == RegistryValueType::Text) raw.kind = 1;
    if (v.type == RegistryValueType::ExpandableText) raw.kind = 2;
    if (v.type == RegistryValueType::Number) {
      raw.kind = 4;
      // Copies the number's four bytes in this machine's byte order. WriteRawRegistryValue
      // memcpy's them back, so the number round-trips.
      raw.data.assign(reinterpret_cast<const char*>(&v.number), 4);
    }
    values.push_back(raw);
  }
  return values;
}

uint32_t FakeWindows::WriteRawRegistryValue(RegistryRoot root, const std::string& subKey,
                                            const RawRegistryValue& raw, RegistryView view) {
  ::nyx::RegistryValue v{RegistryValueType::Other, raw.data, 0};
  // Any other kind stays Other with the data as text and lists back as kind 3. Kind 4 with a size
  // other than four bytes also stays Other.
  if (raw.kind == 1) v.type = RegistryValueType::Text;
  if (raw.kind == 2) v.type = RegistryValueType::ExpandableText;
  if (raw.kind == 4 && raw.data.size() == 4) {
    v.type = RegistryValueType::Number;
    v.text.clear();
    std::memcpy(&v.number, raw.data.data(), 4);
  }
  // Goes through WriteRegistryValue, so the injected fault, a missing key and denial apply as for
  // typed writes.
  return WriteRegistryValue(root, subKey, raw.name, v, view);
}

uint32_t FakeWindows::DeleteRegistryKey(RegistryRoot root, const std::string& parent,
                                        const std::string& child, RegistryView view) {
  if (InjectedFault("DeleteRegistryKey", parent + "\\" + child)) return kRegistryAccessDenied;
  const RegistryKey* up = FindRegistryKey(root, parent, view);
  if (!up) return kRegistryNotFound;
  // An empty child targets parent itself, and an empty parent targets child from the root; parent
  // A with child B targets A\B.
  const std::string target =
      child.empty() ? parent : parent.empty() ? child : parent + "\\" + child;
  const std::string normal = Normal(target);
  const RegistryKey* k = FindRegistryKey(root, target, view);
  if (!k) return kRegistryNotFound;
  // The root can't be deleted, and denial on either the key or its parent refuses; with an empty
  // child, both are the same key.
  if (normal.empty() || k->denied || up->denied) return kRegistryAccessDenied;
  // Not recursive: a key with subkeys in this view stays.
  for (const auto& [id, other] : registry_)
    if (other.root == root && StartsWith(Normal(other.path), normal + "\\") &&
        other.part == Part(root, Normal(other.path), view))
      return kRegistryAccessDenied;
  // Reached only when no key below the target lies in this view's part; children kept in the other
  // view's part don't block the deletion.
  const std::string id = RegistryId(root, target, view);
  // Erased from both the map and the order list to keep them in step; the key's values go with it.
  registry_.erase(id);
  registryOrder_.erase(std::remove(registryOrder_.begin(), registryOrder_.end(), id),
                       registryOrder_.end());
  return kRegistryOk;
}

}  // namespace nyx::test
