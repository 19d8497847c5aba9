/*
 * Forwards the JPEG calls to the platform wrapper and turns its answers into 1 or 0; the other two
 * binds ignore their argument.
 */
#include "core/OptionalLibraries.h"

#include "platform/JpegLibrary.h"

int BindJpegLibrary(const char* name)
{
    return platform::JpegLibrary::Load(name != nullptr ? name : platform::JpegLibrary::kDefaultName) ? 1 : 0;
}

int IsJpegLibraryLoaded()
{
    return platform::JpegLibrary::IsLoaded() ? 1 : 0;
}

void FreeJpegLibrary()
{
    platform::JpegLibrary::Free();
}

int BindOleAutomation(const char*)
{
    return 1;
}

int BindWinSock(const char*)
{
    return 1;
}
