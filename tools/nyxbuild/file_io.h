// Reading and writing whole files for the builder, with paths in UTF-8 on
// every system. Output goes through a temporary file beside the target and
// a rename, so a failed run never leaves half a file behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nyxbuild {

using Bytes = std::string;

struct ReadResult {
  std::optional<Bytes> bytes;
  std::string error;  // why not, when bytes is empty
};

// Refuses a file larger than `limit` bytes without reading it.
ReadResult ReadWholeFile(const std::string& path, uint64_t limit);

// Writes `bytes` to `path` (replacing it) through a temporary file; returns
// the error text, empty on success. On failure the target is untouched.
std::string WriteFileAtomically(const std::string& path, const Bytes& bytes);

bool IsRegularFile(const std::string& path);
bool IsFolder(const std::string& path);

// The folder the running program lies in, or empty when unknown.
std::string OwnFolder(const char* argv0);

}  // namespace nyxbuild
