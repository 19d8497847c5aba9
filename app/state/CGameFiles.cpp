// Saved games by name: the requests are recorded until their files are built.
#include "app/state/CGame.h"

#include "app/state/StubCalls.h"
#include "core/Utf8Text.h"

int32_t CGame::SaveGame(const char* name, const CWStr& description)
{
    RecordStubCall("CGame::SaveGame %s %s", name != nullptr ? name : "", Utf16ToUtf8(description.c_str()).c_str());
    return 0;
}

int32_t CGame::LoadGame(const char* name)
{
    RecordStubCall("CGame::LoadGame %s", name != nullptr ? name : "");
    return 0;
}
