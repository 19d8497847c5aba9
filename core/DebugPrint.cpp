#include "core/DebugPrint.h"

#include "core/CFileStream.h"
#include "core/TraceLog.h"
#include "platform/ComputerName.h"
#include "platform/Environment.h"
#include "platform/File.h"

#include <cstring>
#include <mutex>
#include <new>

int32_t DebugPrintQuiet = 0;

namespace
{

std::mutex g_mutex;
alignas(platform::File) unsigned char g_fileStorage[sizeof(platform::File)];
platform::File* g_file = nullptr;
bool g_failed = false;
// The log folder the file was opened (or tried) in; a line after another folder was chosen goes to a file there.
char g_folder[4096];

} // namespace

void OutputDebugText(const char* text)
{
    if (text == nullptr || *text == '\0')
        return;
    size_t length = std::strlen(text);
    if (platform::GetEnvironmentValue("TARNHELVE_DEBUG_STDERR"))
    {
        std::fwrite(text, 1, length, stderr);
        return;
    }
    // Without a debugger the lines would go nowhere; here they need the program's log folder, so tools and test
    // programs that never choose one leave no files behind.
    std::string folder;
    if (!GetChosenLogFolder(folder))
        return;
    std::lock_guard lock(g_mutex);
    if (g_file == nullptr)
        g_file = new (g_fileStorage) platform::File();
    if (folder.size() < sizeof g_folder && folder != g_folder)
    {
        g_file->Close();
        g_failed = false;
        std::memcpy(g_folder, folder.c_str(), folder.size() + 1);
    }
    if (!g_file->IsOpen())
    {
        // One attempt per folder: the debug output is a convenience and must not cost a failing open per line.
        if (g_failed)
            return;
        std::string path = folder + platform::GetComputerName() + "-Debug.txt";
        CreateDirectories(path.c_str());
        if (!g_file->Open(path.c_str(), platform::FileAccess::WriteTruncate))
        {
            g_failed = true;
            return;
        }
    }
    g_file->Write(text, static_cast<int64_t>(length));
}
