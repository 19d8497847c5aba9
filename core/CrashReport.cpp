#include "core/CrashReport.h"

#include "core/MessageBox.h"
#include "core/TraceLog.h"
#include "platform/ComputerName.h"
#include "platform/CrashHandler.h"
#include "platform/CrashReportFile.h"
#include "platform/PathMapping.h"

#include <string>

namespace
{

constexpr size_t kPieceLength = 259;

bool g_folderGiven = false;
bool g_prepared = false;

std::string ReportFileName()
{
    std::string name = platform::GetComputerName();
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    return name + ".err";
}

void UseFolder(const std::string& folder)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += ReportFileName();
    platform::CrashReportFile::SetPath(path.c_str());
}

void Prepare()
{
    if (g_prepared)
        return;
    g_prepared = true;
    platform::CrashReportFile::PrepareHeader();
    if (!g_folderGiven)
        UseFolder(GetLogFolder());
}

std::string Cut(const char* text)
{
    std::string piece = text != nullptr ? text : "";
    if (piece.size() > kPieceLength)
        piece.resize(kPieceLength);
    return piece;
}

struct CloseAtExit
{
    ~CloseAtExit() { platform::CrashReportFile::Close(); }
} g_closeAtExit;

} // namespace

// Besides faults, a call of a pure virtual function is reported (see __cxa_pure_virtual below). It does not return
// to its caller: the process ends after the report, since carrying on would run an object that is only half built
// or half destroyed.
void InstallCrashFilter()
{
    Prepare();
    platform::CrashHandler::Install();
}

void PrepareThreadForCrashReports()
{
    platform::CrashHandler::PrepareThread();
}

void SetCrashReportFolder(const char* folder)
{
    g_folderGiven = true;
    UseFolder(platform::MapPath(folder != nullptr ? folder : ""));
}

CStr GetCrashReportPath()
{
    Prepare();
    return CStr(platform::CrashReportFile::GetPath());
}

void CrashReportPrintText(const char* text)
{
    Prepare();
    platform::CrashReportFile::Write(Cut(text).c_str());
}

int ReportAssertionText(const char* file, int32_t line, const char* message)
{
    const void* caller = __builtin_return_address(0);
    Prepare();
    platform::CrashReportFile::WriteAssertion(file != nullptr ? file : "", line, Cut(message).c_str(), caller);
    return 1;
}

void PureVirtualCall()
{
    ShowMessageBox("\"Pure virtual function call\"\nCall programmer / save *.err file", "Error");
    ReportAssertionText("", 0, "Pure virtual function call");
    platform::CrashHandler::AbortWithoutReport();
}

void CloseCrashReport()
{
    platform::CrashReportFile::Close();
}

// The compiler's slot for pure virtual functions calls this.
extern "C" void __cxa_pure_virtual() // NOLINT(readability-identifier-naming): the runtime's name
{
    PureVirtualCall();
}
