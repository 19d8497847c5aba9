#include "app/NameTables.h"

#include "core/Translation.h"
#include "objects/CParamDatabase.h"
#include "objects/NetNumbers.h"

#include <cstdint>

namespace
{

constexpr int32_t TranslationBuckets = 1511;
constexpr uint32_t RecordNameBuckets = 199;
constexpr uint32_t ResearchNameBuckets = 101;

} // namespace

void InitNameTables()
{
    // The tables of script modules, meshes and sounds join this list as their owners are built.
    SetParamIndexSizes(RecordNameBuckets, ResearchNameBuckets);
    InitNetNumTable(NetNumTableBuckets);
    InitTranslationTable(TranslationBuckets);
}
