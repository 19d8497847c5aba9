// The least bodies of the music entries that campaign and mission scripts reach: one trace line each.
#include "core/TraceLog.h"
#include "sound/services/CSoundService.h"

void CSoundService::MusicPlay(const char* name)
{
    TraceLog("Sound music: %s\n", name != nullptr ? name : "");
}
