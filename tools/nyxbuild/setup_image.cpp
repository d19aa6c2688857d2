/*
 * Assembles a setup program from a stub and its parts, and reads the definition back out of a
 * built one. BuildSetupImage edits the stub's resource table in memory. It adds the enciphered
 * definition, the gzip-packed companions checked against the stub's processor, and a version
 * resource naming the product. It then asks the stub for a new image with that table.
 * ReadCarriedDefinition finds the same definition resource and returns plain lines. Failures are
 * thrown as FormatError.
 */
#include "setup_image.h"

#include <zlib.h>

#include "base/text.h"
#include "definition_text.h"
#include "format/definition_format.h"
#include "format/setup_definition.h"
#include "version_info.h"

namespace nyxbuild {

namespace {

// Both a parse error and a processor mismatch land in the catch, so a mismatch is wrapped twice:
// the uninstaller is not usable: the uninstaller is for x86, the stub for x64.
void CheckCompanion(const Bytes& image, Machine machine, const char* what) {
  try {
    const PeImage companion(image);
    if (companion.machine() != machine)
      throw FormatError(std::string("the ") + what + " is for " + MachineName(companion.machine()) +
                        ", the stub for " + MachineName(machine));
  } catch (const FormatError& e) {
    throw FormatError(std::string("the ") + what + " is not usable: " + e.what());
  }
}

// A companion as the setup carries it: a gzip frame (best compression,
// no name, time 0), which the setup checks and unpacks before writing it.
Bytes PackCompanion(const Bytes& image) {
  z_stream z{};
  // 16 + MAX_WBITS makes zlib write a gzip wrapper instead of a zlib one; level 9 is best
  // compression, memLevel 9 the most memory.
  if (deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw FormatError("the compressor could not start");
  // deflateBound sizes the buffer for the whole output, so one Z_FINISH call is expected to end
  // the stream; any other result is treated as failure.
  Bytes out(deflateBound(&z, static_cast<uLong>(image.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(image.data()));
  z.avail_in = static_cast<uInt>(image.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  // Trims the buffer to the bytes written before releasing the stream.
  out.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw FormatError("a companion program could not be compressed");
  return out;
}

// Text for the version resource: the definition's characters (Windows-1252
// in the file), without the blank the parser keeps after a version.
std::string VersionText(const std::string& value) { return nyx::Trim(value); }

}  // namespace

const char* MachineName(Machine m) { return m == Machine::X86 ? "x86" : "x64"; }

BuiltSetup BuildSetupImage(const SetupParts& parts, const nyx::SetupSettings& settings) {
  BuiltSetup built;
  const PeImage stub(parts.stub);
  // The processor wish is optional; without it any stub processor is accepted.
  if (parts.machine && *parts.machine != stub.machine())
    throw FormatError(std::string("the stub is a program for ") + MachineName(stub.machine()) + ", not " +
                      MachineName(*parts.machine));
  ResourceTable resources = stub.Resources();
  if (stub.Signed()) built.notes.push_back("the stub's signature is dropped; sign the setup after building it");

  // Put replaces every language of resource 17, so a definition the stub already carried is
  // dropped.
  resources.Put(kRcDataType, nyx::kDefinitionResourceId, EncipherLines(parts.plainLines));

  if (parts.uninstaller) {
    CheckCompanion(*parts.uninstaller, stub.machine(), "uninstaller");
    resources.Put(kRcDataType, nyx::kUninstallerResourceId, PackCompanion(*parts.uninstaller));
  } else if (!resources.Find(kRcDataType, nyx::kUninstallerResourceId) && settings.UninstallSupport == 1) {
    throw FormatError("the stub carries no uninstaller (resource 5) and the definition asks for one; "
                      "give it with --uninstaller");
  }
  // If an updater is given or the stub already has resource 16, parts.updater decides: a given one
  // replaces, an empty one keeps the stub's. Otherwise updaterIfMissing is added when set.
  const std::optional<Bytes>& updater =
      parts.updater || resources.Find(kRcDataType, nyx::kUpdaterResourceId) ? parts.updater
                                                                             : parts.updaterIfMissing;
  if (updater) {
    CheckCompanion(*updater, stub.machine(), "internet updater");
    resources.Put(kRcDataType, nyx::kUpdaterResourceId, PackCompanion(*updater));
  }

  // Starts from an empty version resource, which the stub's type 16 number 1 replaces when it
  // reads; a damaged one only adds a note.
  VersionNode version = EmptyVersionInfo();
  const Resource* old = resources.Find(kVersionType, 1);
  if (old) {
    try {
      version = ReadVersionInfo(old->data);
    } catch (const FormatError&) {
      built.notes.push_back("the stub's version resource is damaged and is written anew");
    }
  }
  SetVersionString(version, "ProductName", settings.Name);
  SetVersionString(version, "ProductVersion", VersionText(settings.Version));
  // The description uses the trimmed name; ProductName keeps the name as given.
  SetVersionString(version, "FileDescription", nyx::Trim(settings.Name) + " Setup");
  if (!settings.Publisher.empty()) SetVersionString(version, "CompanyName", settings.Publisher);
  // A version that does not start with a digit leaves the fixed product version as read.
  SetFixedProductVersion(version, settings.Version);
  resources.Put(kVersionType, 1, WriteVersionInfo(version));

  built.image = stub.WithResources(resources);
  return built;
}

std::vector<Bytes> ReadCarriedDefinition(const Bytes& setupImage, Machine* machine) {
  const PeImage image(setupImage);
  // `machine` may be null when the caller does not need the processor.
  if (machine) *machine = image.machine();
  const ResourceTable resources = image.Resources();
  const Resource* definition = resources.Find(kRcDataType, nyx::kDefinitionResourceId);
  if (!definition) throw FormatError("the program carries no setup definition (resource 17)");
  // Read as the setup reads its resource: up to a NUL, lines ending at LF.
  const Bytes text = definition->data.substr(0, definition->data.find('\0'));
  // find gives npos when there is no NUL, and substr then keeps the whole resource.
  std::vector<Bytes> lines = nyx::SplitResourceLines(text);
  // A definition stored in plain text is returned as split.
  if (!IsEnciphered(lines)) return lines;
  std::vector<int> bad;
  std::vector<Bytes> plain = DecipherLines(lines, &bad);
  // Only the first failing line is named, though bad lists them all.
  if (!bad.empty())
    throw FormatError("line " + std::to_string(bad.front()) +
                      " of the carried definition cannot be deciphered (built with another pass phrase?)");
  return plain;
}

}  // namespace nyxbuild
