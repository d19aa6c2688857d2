// Where a built setup keeps its parts, and the names of the definition's
// files: shared by setup.exe, its companions and the tools that build a
// setup, so that writer and reader cannot drift apart.
#pragma once

namespace nyx {

// RCDATA resources of setup.exe.
constexpr int kUninstallerResourceId = 5;
constexpr int kUpdaterResourceId = 16;
constexpr int kDefinitionResourceId = 17;

constexpr char kDefinitionFileName[] = "NYXset.dat";        // the plain definition beside the setup
constexpr char kBuilderFlagFileName[] = "bp-nyxsetflag.dat";  // the builder's own test runs
constexpr char kPlainCopyFileName[] = "NYXset-noenc.dat";   // written by "/DATDIAG"
// The builder's key: present on the publisher's own computer.
constexpr char kBuilderKey[] = "SOFTWARE\\NYX Setup";

}  // namespace nyx
