// Levels and terrains by name: the requests are recorded until their files are built.
#include "app/state/CGame.h"

#include "app/state/StubCalls.h"

int32_t CGame::LoadLevel(const char* path)
{
    RecordStubCall("CGame::LoadLevel %s", path != nullptr ? path : "");
    return 0;
}

int32_t CGame::SaveLevel(const char* name, const char* id, int32_t flags)
{
    RecordStubCall("CGame::SaveLevel %s %s %d", name != nullptr ? name : "", id != nullptr ? id : "-", flags);
    return 0;
}

int32_t CGame::LoadTerrainLevel(const char* path)
{
    RecordStubCall("CGame::LoadTerrainLevel %s", path != nullptr ? path : "");
    return 0;
}

int32_t CGame::SaveTerrain(const char* name, const char* id, int32_t flags)
{
    RecordStubCall("CGame::SaveTerrain %s %s %d", name != nullptr ? name : "", id != nullptr ? id : "-", flags);
    return 0;
}
