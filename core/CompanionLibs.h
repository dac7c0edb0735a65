// The binary interface between the main program and its companion libraries.
//
// Each library is a shared object lib<Name>.so in the program folder, loaded by absolute path
// (dv::shell::libraries()) when the user asks for it first, and kept loaded from then on. Its
// one entry point is an extern "C" function looked up by the name below. Records cross as the
// plain C structs of core/DVTypes.h; texts cross as NUL-terminated UTF-8. An entry point runs
// modally and returns when its window closes.
//
// A library links its own copy of the platform layer and core, so nothing installed in the
// host (shell services, settings, language) is visible inside it: an entry point wraps its
// body in RunLibraryEntry, which turns every exception into a message box (its ErrorText,
// core/ErrorText.h), so that no error crosses the C boundary or ends the host program; the
// body first installs the Qt shell services when none are installed
// (dv::shell::ensureQtServices, platform/shell/QtServices.h).
#pragma once

#include "core/DVTypes.h"

#include <cstdint>
#include <functional>

// The file formats of the spreadsheet export, numbered as the export library takes them.
enum class ExcelVersion : uint8_t { Excel95 = 1, Excel97 = 2 };

extern "C" {

// libDVExport.so: the print assistant.
using ShowExportDLLFn = void (*)(const TExDLLPara *para);
// libDVExport.so: the spreadsheet export in the file format of that version (ExcelVersion:
// the library's numbers).
using ShowExcelExportDLGFn = void (*)(const TExDLLPara *para, uint8_t version);
// libDVPalm.so: the handheld export. dbPath is DBPath; params is the parameter string of
// three "|"-separated fields (start date, temperature unit, empty). The start date is
// encoded and written as hexadecimal digits, so that no field holds "|" or NUL.
using ShowPalmExportDLGFn = void (*)(const char *dbPath, const char *params);
// libDVAbc.so: the wine lexicon.
using ShowAbcDLLFn = void (*)(const TABDLLPara *para);
// libDVSetup.so: the settings dialog; non-zero when the settings were saved.
using ShowKonfigDLLFn = int32_t (*)();
// The separately delivered quotations library.
using StartTipsDialogFn = void (*)(int32_t, int32_t, void *, int32_t);

} // extern "C"

namespace dv::companion
{

// File names in the program folder.
inline constexpr char ExportLibrary[] = "libDVExport.so";
inline constexpr char PalmLibrary[] = "libDVPalm.so";
inline constexpr char AbcLibrary[] = "libDVAbc.so";
inline constexpr char SetupLibrary[] = "libDVSetup.so";
inline constexpr char QuotesLibrary[] = "libDVZitate.so";
inline constexpr char UpdateProgram[] = "DVUpdate";

// Entry point names.
inline constexpr char ShowExportDLLName[] = "ShowExportDLL";
inline constexpr char ShowExcelExportDLGName[] = "ShowExcelExportDLG";
inline constexpr char ShowPalmExportDLGName[] = "ShowPalmExportDLG";
inline constexpr char ShowAbcDLLName[] = "ShowAbcDLL";
inline constexpr char ShowKonfigDLLName[] = "ShowKonfigDLL";
inline constexpr char StartTipsDialogName[] = "StartTipsDialog";

// Runs the body of an entry point (see above). Returns what the body returned, or onError
// when it threw; the error has then been shown in an error box.
int32_t RunLibraryEntry(const std::function<int32_t()> &body, int32_t onError = 0);

// The program folder as a library's window sees it: `given` when set (tests), else the folder
// of the running program; ends in "/".
QString ProgramFolder(const QString &given = QString());
// The version record of a library's file in the program folder; its file version is recorded
// under "Version" by the file's name (a registry that cannot be written is only logged).
TVersionRec LibraryVersion(const QString &programFolder, const char *libraryFile);

} // namespace dv::companion
