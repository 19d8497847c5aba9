// Parameter files from data folders, archives and downloaded games: any bytes must load into the database, or be
// refused, without harm; then every look-up of the loaded database is walked.
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "objects/CParamDatabase.h"
#include "objects/EquipmentSetCache.h"
#include "objects/ExperienceTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

// Touches every record, field and derived table, so a stale pointer or a read past a block shows under the
// sanitizers.
uint32_t Walk(const CParamDatabase& database)
{
    uint32_t sum = 0;
    const CParamCategoryArray& categories = database.GetCategories();
    for (int32_t c = 0; c < categories.GetSize(); ++c)
    {
        const CParCategory& category = categories[c];
        for (int32_t r = 0; r < category.GetCount() && r < 64; ++r)
        {
            const CParRecord& record = *category.GetRecord(r);
            if (const char* name = record.GetName())
                sum += static_cast<uint32_t>(database.FindRecordByName(name));
            for (int32_t f = -1; f <= record.GetFieldCount(); ++f)
            {
                sum += static_cast<uint32_t>(record.GetInt(f));
                const char* text = record.GetText(f);
                sum += text != nullptr ? static_cast<uint8_t>(text[0]) : 0;
            }
            const CParNameList& required = record.GetRequiredResearch();
            for (int32_t i = 0; i < required.GetCount(); ++i)
                sum += static_cast<uint32_t>(required.GetId(i));
        }
    }
    for (const CResearchEntry& entry : database.GetResearch())
    {
        if (const char* name = entry.GetName())
            sum += static_cast<uint32_t>(database.FindResearchByName(name));
        for (int32_t i = 0; i < entry.GetPrereqs().GetCount(); ++i)
            sum += static_cast<uint32_t>(entry.GetPrereqs().GetId(i));
    }
    for (int32_t n = -1; n < 8; ++n)
        sum += static_cast<uint32_t>(database.GetSpecialUpdateLink(n));
    for (int32_t race = -1; race <= database.GetRaceTable().GetSize(); ++race)
        sum += static_cast<uint32_t>(database.GetRaceText(race).GetLength());
    for (int32_t row = 0; row < ExperienceRows; ++row)
        sum += static_cast<uint32_t>(GetExperienceTableValue(row, 0));
    CIntArray members;
    GetEquipmentSetMembers(1, members);
    return sum + static_cast<uint32_t>(members.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (DiscardTraceLog(), SetParamIndexSizes(199, 101), true);
    (void)quiet;
    int32_t length = static_cast<int32_t>(size > 1 << 20 ? 1 << 20 : size);
    uint8_t* block = new uint8_t[static_cast<size_t>(length) + 1];
    if (length > 0)
        std::memcpy(block, data, static_cast<size_t>(length));
    CParamDatabase& database = CParamDatabase::Instance();
    database.Empty();
    {
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        database.ReadParFile(stream, "fuzz.par");
    }
    database.RunLoadSteps();
    volatile uint32_t sink = Walk(database);
    (void)sink;
    database.Empty();
    delete[] block;
    return 0;
}
