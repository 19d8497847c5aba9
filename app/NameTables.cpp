#include "app/NameTables.h"

#include "core/Translation.h"

#include <cstdint>

namespace
{

constexpr int32_t TranslationBuckets = 1511;

} // namespace

void InitNameTables()
{
    // The tables of the parameter database, script modules, network numbers, meshes and sounds join this list as
    // their owners are built.
    InitTranslationTable(TranslationBuckets);
}
