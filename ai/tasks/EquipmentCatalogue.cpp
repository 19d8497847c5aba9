// The equipment catalogue of a computer player: per equipment category of the parameter database, the item types
// that its side has not reached yet, in record order, with the building that provides them. The equipment orders take
// the first item of each entry.
#include "ai/CAIPlayer.h"
#include "ai/tasks/Equipment.h"
#include "app/state/CGame.h"
#include "objects/CParCategory.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"

#include <algorithm>
#include <cstdint>

namespace
{

// Category kinds of the database that hold equipment.
constexpr int32_t EquipmentCategoryKind = 2;
constexpr int32_t MoreEquipmentCategoryKind = 6;

int32_t EntryKindOf(uint32_t classId)
{
    if (IsA(classId, ClassIds::Magic))
        return aiequipment::KindMagic;
    return IsA(classId, ClassIds::C121) ? aiequipment::KindWeapon : aiequipment::KindOther;
}

// The version of the best item of the line that the side has, -1 when it has none.
int32_t BestVersionOf(const CGamePlayer* side, uint32_t key)
{
    const int32_t at = side != nullptr ? side->m_aUpdates.FindExact(key) : -1;
    const int32_t best = at >= 0 ? side->m_aUpdates[at].researched : -1;
    return best != -1 ? aiequipment::VersionOf(best) : -1;
}

} // namespace

void CAIPlayer::BuildEquipmentCatalogue()
{
    m_aEquipmentTypes.SetSize(0, -1, 1);
    if ((m_dwTaskSwitches & (TaskEquipmentCatalogue | TaskEquipmentOrders)) == 0)
        return;
    const bool allItems = (m_dwTaskSwitches & TaskEquipmentOrders) != 0;
    const CGamePlayer* side = m_pPlayer != nullptr ? m_pPlayer->GetGamePlayer() : nullptr;
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    // Ids name no category or record beyond these.
    const int32_t categoryCount = std::min(categories.GetSize(), CParamDatabase::MaxCategories);
    for (int32_t c = 0; c < categoryCount; ++c)
    {
        const CParCategory& category = categories[c];
        if (category.GetType() != EquipmentCategoryKind && category.GetType() != MoreEquipmentCategoryKind)
            continue;
        const uint32_t key = static_cast<uint32_t>(c) << 16;
        const int32_t bestVersion = BestVersionOf(side, key);
        const int32_t recordCount = std::min(category.GetCount(), CParamDatabase::MaxRecordsPerCategory);
        for (int32_t e = 0; e < recordCount; ++e)
        {
            const CParRecord* record = category.GetRecord(e);
            const auto classId = static_cast<uint32_t>(record->GetInt(CGeneric::FieldClassId));
            const int32_t producer = aiequipment::ProducerOf(record);
            if (!IsA(classId, ClassIds::Equipment) || producer == -1 || e <= bestVersion)
                continue;
            CAIEquipmentType probe;
            probe.categoryKey = key;
            int32_t at = m_aEquipmentTypes.Find(probe);
            if (at < 0)
            {
                probe.kind = EntryKindOf(classId);
                probe.producer = producer;
                at = m_aEquipmentTypes.InsertSorted(probe);
            }
            CIntArray& items = m_aEquipmentTypes[at].items;
            if (items.IsEmpty() || allItems)
                items.Add(static_cast<int32_t>(key) | e);
        }
    }
    m_nEquipmentTick = static_cast<int32_t>(CGame::GetGameTick());
}
