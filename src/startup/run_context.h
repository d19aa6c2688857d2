// The state of one run, passed explicitly to every step: start-up values,
// the definition, the state shared by windows and engine, the log and the
// run-time flags. Tests build a fresh one per case.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "startup/os_info.h"
#include "startup/setup_definition.h"
#include "startup/setup_settings.h"
#include "ui/form_model.h"

namespace nyx {

// Well-known folders, without trailing backslash.
struct KnownFolders {
  std::string WindowsFolder;
  std::string SystemFolder;
  std::string TempFolder;
};

// State shared by the windows and the engine.
struct InstallState {
  std::string ProgramPath;        // the chosen program folder
  std::string TheCaptionLine;     // text of the next notice
  std::string TheCaptionFrmCapt;  // caption of the next notice; cleared when used
  bool PatchReboot = false;       // the notice offers "do not restart now"
  bool DoingTheInstall = false;
};

struct InstallLog {
  std::unique_ptr<WritableFile> File;  // open while the log is written
  std::string LogFileName;             // "Install Log-" & program stem & ".txt"
  std::string LogFilePath;             // full path; stays set after closing
};

struct RunFlags {
  bool AnimationOff = false;
  bool AnimationUnavailable = false;
  int AudioState = 0;  // 0 no music, 1 playing, 2 deferred until the main window loads
  bool OfferKeepLog = false;
  bool RemoveLogRequested = false;
  bool RestartRequest = false;
  bool Timer1Running = false;  // the splash fade timer
};

// The music chosen by StartAudio, so that StopAudio can stop the same kind.
struct AudioPlayback {
  std::string ShortPath;
  bool IsWave = false;
};

struct RunContext {
  RunContext(Platform& p, ui::WindowHost& h) : platform(p), host(h) {}

  Platform& platform;
  ui::WindowHost& host;

  OsInfo Os;
  std::string SetupFolder;
  std::string ExeFolder;
  std::string CommandLine;
  bool UseLongPathApi = false;
  bool SourceOnCd = false;

  SetupDefinition Definition;
  SetupSettings Settings;
  int LanguageBase = 0;  // 100 English ... 1200 Russian; 0 before the first choice
  int SilentLevel = 0;   // 0 interactive, 1 "/SILENT", 2 "/VERYSILENT"

  KnownFolders Folders;
  InstallState State;
  InstallLog Log;
  RunFlags Flags;
  AudioPlayback Audio;

  // Shows State.TheCaptionLine in the notice window, modally. Wired by the
  // program to the notice window; the window logic lives above this layer.
  std::function<void(RunContext&)> showNotice;

  // Readers of the sections that the engine and the actions own. The full
  // pass of ParseSettings calls them in its fixed order; the custom
  // prerequisites are read by both passes.
  struct SectionReaders {
    std::function<void(RunContext&, ParsePass)> Prerequisites;
    std::function<void(RunContext&)> Install, UpgradeFiles, Links, Registry, UninstallFiles,
        UninstallRegistry, RunPrograms, UninstallRunPrograms;
  } sectionReaders;
};

}  // namespace nyx
