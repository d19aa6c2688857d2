// The builder's rewriting of a program's resource section: the resources
// come back as written, the sections after them move, sizes and the check
// sum are right, and a file that cannot take it is refused with a reason.
#include <gtest/gtest.h>

#include "pe_image.h"
#include "resource_tree.h"
#include "version_info.h"

namespace nyxbuild {
namespace {

constexpr uint32_t kPe = 0x40;
constexpr uint32_t kOptional = kPe + 24;
constexpr uint32_t kDirectories = kOptional + 112;
constexpr uint32_t kSectionTable = kOptional + 240;

struct SectionSpec {
  const char* name;
  uint32_t rva;
  Bytes data;
};

// A small PE32+ program: headers, then each section at the next 0x200 in
// the file; the resource directory names ".rsrc", the relocation one ".reloc".
Bytes MakeProgram(const std::vector<SectionSpec>& sections) {
  Bytes f(0x400, '\0');
  f[0] = 'M';
  f[1] = 'Z';
  Write32(f, 0x3C, kPe);
  f.replace(kPe, 4, std::string("PE\0\0", 4));
  Write16(f, kPe + 4, 0x8664);
  Write16(f, kPe + 6, static_cast<uint16_t>(sections.size()));
  Write16(f, kPe + 20, 240);
  Write16(f, kOptional, 0x20B);
  Write32(f, kOptional + 32, 0x1000);
  Write32(f, kOptional + 36, 0x200);
  Write32(f, kOptional + 60, 0x400);
  Write32(f, kOptional + 108, 16);
  uint32_t imageEnd = 0x1000;
  for (size_t i = 0; i < sections.size(); ++i) {
    const SectionSpec& s = sections[i];
    const uint32_t h = kSectionTable + static_cast<uint32_t>(i) * 40;
    const uint32_t raw = static_cast<uint32_t>(f.size());
    f.replace(h, std::string(s.name).size(), s.name);
    Write32(f, h + 8, static_cast<uint32_t>(s.data.size()));
    Write32(f, h + 12, s.rva);
    Write32(f, h + 16, AlignUp(static_cast<uint32_t>(s.data.size()), 0x200));
    Write32(f, h + 20, raw);
    Write32(f, h + 36, 0x40000040);
    f += s.data;
    f.resize(AlignUp(static_cast<uint32_t>(f.size()), 0x200), '\0');
    const int directory = std::string(s.name) == ".rsrc" ? 2 : std::string(s.name) == ".reloc" ? 5 : -1;
    if (directory >= 0) {
      Write32(f, kDirectories + directory * 8, s.rva);
      Write32(f, kDirectories + directory * 8 + 4, static_cast<uint32_t>(s.data.size()));
    }
    imageEnd = AlignUp(s.rva + static_cast<uint32_t>(s.data.size()), 0x1000);
  }
  Write32(f, kOptional + 56, imageEnd);
  Write32(f, kOptional + 64, PeCheckSum(f, kOptional + 64));
  return f;
}

Bytes StubResources(uint32_t rva) {
  ResourceTable t;
  t.Put(kRcDataType, 5, "the uninstaller");
  t.Put(kVersionType, 1, WriteVersionInfo(EmptyVersionInfo()));
  return t.Write(rva);
}

Bytes Stub() {
  return MakeProgram({{".text", 0x1000, Bytes(0x300, '\x90')},
                      {".rsrc", 0x2000, StubResources(0x2000)},
                      {".reloc", 0x3000, Bytes("\x00\x10\x00\x00\x0C\x00\x00\x00\xA0\x00\xA8\x00", 12)}});
}

TEST(PeImage, NewResourcesMoveTheRelocationsAndKeepTheHeadersTrue) {
  const Bytes stub = Stub();
  const PeImage image(stub);
  ResourceTable resources = image.Resources();
  ASSERT_NE(resources.Find(kRcDataType, 5), nullptr);
  const Bytes definition(0x2345, 'D');  // more than the section had room for
  resources.Put(kRcDataType, 17, definition);
  const Bytes out = image.WithResources(resources);

  // The code and the headers before the section table are untouched.
  EXPECT_EQ(out.substr(0x400, 0x200), stub.substr(0x400, 0x200));
  const uint32_t rsrcSize = Read32(out, kSectionTable + 40 + 8);
  EXPECT_EQ(Read32(out, kDirectories + 2 * 8 + 4), rsrcSize);
  // The relocations follow the grown resources, in memory and in the file,
  // with their bytes and their directory entry.
  const uint32_t relocRva = Read32(out, kSectionTable + 80 + 12);
  const uint32_t relocRaw = Read32(out, kSectionTable + 80 + 20);
  EXPECT_EQ(relocRva, AlignUp(0x2000 + rsrcSize, 0x1000));
  EXPECT_GT(relocRva, 0x3000u);
  EXPECT_EQ(relocRaw, Read32(out, kSectionTable + 40 + 20) + Read32(out, kSectionTable + 40 + 16));
  EXPECT_EQ(out.substr(relocRaw, 12), stub.substr(Read32(stub, kSectionTable + 80 + 20), 12));
  EXPECT_EQ(Read32(out, kDirectories + 5 * 8), relocRva);
  EXPECT_EQ(Read32(out, kOptional + 56), AlignUp(relocRva + 12, 0x1000));
  EXPECT_EQ(Read32(out, kOptional + 64), PeCheckSum(out, kOptional + 64));
  EXPECT_EQ(out.size() % 0x200, 0u);

  // Read again, the program holds every resource as put; built twice, the
  // same bytes.
  const ResourceTable again = PeImage(out).Resources();
  ASSERT_NE(again.Find(kRcDataType, 17), nullptr);
  EXPECT_EQ(again.Find(kRcDataType, 17)->data, definition);
  EXPECT_EQ(again.Find(kRcDataType, 5)->data, "the uninstaller");
  EXPECT_EQ(PeImage(stub).WithResources(resources), out);
}

TEST(PeImage, RefusesWhatCannotTakeNewResources) {
  const Bytes stub = Stub();
  Bytes arm = stub;
  Write16(arm, kPe + 4, 0x01C4);
  Bytes noResources = MakeProgram({{".text", 0x1000, Bytes(0x300, '\x90')}});
  Bytes dataAfter = MakeProgram({{".text", 0x1000, Bytes(0x300, '\x90')},
                                 {".rsrc", 0x2000, StubResources(0x2000)},
                                 {".data", 0x3000, Bytes(0x20, 'd')}});
  Bytes appended = stub + "appended data";
  Bytes damagedTree = stub;
  Write32(damagedTree, Read32(stub, kSectionTable + 40 + 20) + 16 + 4,
          0x80000000u | 0x7FFFFF);  // a directory far outside
  Bytes sectionBeyondEnd = stub;
  Write32(sectionBeyondEnd, kSectionTable + 40 + 20, 0x100000);
  // The resources' data said to start inside the headers: rewriting them
  // would write over the headers (found by the fuzzer).
  Bytes sectionInHeaders = stub;
  Write32(sectionInHeaders, kSectionTable + 40 + 20, 0x10);

  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty", "", "not a Windows program"},
      {"text", "hello, this is not a program at all, only some words in a file of text\n",
       "not a Windows program"},
      {"cut after the DOS header", stub.substr(0, 0x50), "lies outside the file"},
      {"cut in the resources", stub.substr(0, 0x700), "lies outside the file"},
      {"another processor", arm, "another processor"},
      {"no resources", noResources, "no resource section"},
      {"a section after the resources", dataAfter, "follows the resources"},
      {"data appended", appended, "appended"},
      {"a damaged resource tree", damagedTree, "outside"},
      {"a section beyond the end", sectionBeyondEnd, "lies outside the file"},
      {"a section's data in the headers", sectionInHeaders, "overlaps the program's headers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const PeImage image(c.file);
      ResourceTable resources = image.Resources();
      resources.Put(kRcDataType, 17, "x");
      image.WithResources(resources);
      ADD_FAILURE() << "accepted";
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(ResourceTable, WritesTextNamesFirstAndNumbersInOrder) {
  ResourceTable t;
  t.Put(kRcDataType, 17, "seventeen");
  t.Put(kRcDataType, 5, "five");
  t.Put(3, 2, "icon");
  const Bytes tree = t.Write(0x5000);
  const ResourceTable back = ResourceTable::Read(tree, 0x5000);
  ASSERT_EQ(back.All().size(), 3u);
  EXPECT_EQ(back.All()[0].type.id, 3);
  EXPECT_EQ(back.All()[1].name.id, 5);
  EXPECT_EQ(back.All()[2].name.id, 17);
  EXPECT_EQ(back.All()[2].data, "seventeen");
  // Each data block starts on an 8-byte boundary of the section.
  for (const Resource& r : back.All())
    EXPECT_EQ(tree.find(r.data) % 8, 0u) << r.data;
  // Put replaces every language of an existing resource.
  ResourceTable u = back;
  u.Put(kRcDataType, 5, "new five");
  EXPECT_EQ(u.All().size(), 3u);
  EXPECT_EQ(u.Find(kRcDataType, 5)->data, "new five");
}

TEST(VersionInfo, ProductFactsGoIntoTheStringsAndTheFixedPart) {
  VersionNode v = ReadVersionInfo(WriteVersionInfo(EmptyVersionInfo()));
  SetVersionString(v, "ProductName", "Caf\xC3\xA9 Notes");
  SetVersionString(v, "ProductVersion", "2.10 beta");
  SetVersionString(v, "ProductName", "Café Notes");  // set twice: one value
  SetFixedProductVersion(v, "2.10 beta");
  const VersionNode back = ReadVersionInfo(WriteVersionInfo(v));
  EXPECT_EQ(VersionString(back, "ProductName"), "Café Notes");
  EXPECT_EQ(VersionString(back, "ProductVersion"), "2.10 beta");
  EXPECT_EQ(back.children.front().children.front().children.size(), 2u);
  EXPECT_EQ(Read32(back.value, 16), (2u << 16) | 10u);
  EXPECT_EQ(Read32(back.value, 20), 0u);
  // A version that starts with no number leaves the fixed part alone.
  SetFixedProductVersion(v, "beta");
  EXPECT_EQ(Read32(v.value, 16), (2u << 16) | 10u);
  EXPECT_THROW(ReadVersionInfo(Bytes("\x10\x00\x00\x00", 4)), FormatError);
}

}  // namespace
}  // namespace nyxbuild
