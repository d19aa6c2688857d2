// The version resource of a program (VS_VERSIONINFO) as a tree of keyed
// nodes, read, changed and written back. The builder puts the product's name,
// version and publisher from the definition into the stub's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "byte_io.h"

namespace nyxbuild {

struct VersionNode {
  std::u16string key;
  bool textValue = false;  // the value is UTF-16 text (type 1), else bytes
  Bytes value;             // text: UTF-16LE with its closing NUL
  std::vector<VersionNode> children;
};

// Throws FormatError for a damaged resource.
VersionNode ReadVersionInfo(const Bytes& data);
Bytes WriteVersionInfo(const VersionNode& root);

// A version resource with no strings, for a stub that has none.
VersionNode EmptyVersionInfo();

// Sets a value of the first string table (one is made when there is none).
void SetVersionString(VersionNode& root, const std::string& name, const std::string& utf8Value);
std::optional<std::string> VersionString(const VersionNode& root, const std::string& name);

// Sets the product version of the fixed part: up to four numbers from the
// start of `text` ("2.1 beta" gives 2.1.0.0); nothing when it starts with no
// number.
void SetFixedProductVersion(VersionNode& root, const std::string& text);

}  // namespace nyxbuild
