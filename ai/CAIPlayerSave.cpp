// The computer player's saved form: every member in the order of the class, the script through the script runtime.
// Nothing is recomputed on loading, so a loaded computer player goes on exactly where it stood (its set-up and
// start-task bits included). Save and Load answer 1; a member that fails leaves the stream's state at 2 and the
// rows after it are still processed (they read nothing from a failed stream).
#include "ai/CAIPlayer.h"
#include "core/CObjectArchive.h"
#include "core/TraceLog.h"
#include "players/CPlayer.h"
#include "script/runtime/CScriptInstance.h"

#include <algorithm>

namespace
{

void WriteInts(CStream& stream, std::initializer_list<int32_t> values)
{
    for (int32_t value : values)
        stream.WriteInt(value);
}

void ReadInts(CStream& stream, std::initializer_list<int32_t*> values)
{
    for (int32_t* value : values)
        stream.ReadInt(*value);
}

// The owner: a link to the side, not counted. Anything else stored there reads as none.
CPlayer* ReadOwner(CObjectArchive& archive)
{
    CSerializable* read = nullptr;
    archive.ReadObjectRef(read);
    if (read == nullptr)
        return nullptr;
    if (auto* player = dynamic_cast<CPlayer*>(read))
        return player;
    // Left in the archive's table, so that other references to it read alike.
    TraceLog("Computer player: an owner of class 0x%x reads as none\n", read->GetClassId());
    return nullptr;
}

} // namespace

int CAIPlayer::Save(CStream& stream)
{
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    if (archive == nullptr)
    {
        // The owner and the script are references of a saved game: no other stream carries them.
        stream.SetState(CStream::StateNotAllowed);
        return 1;
    }
    archive->WriteObjectRef(m_pPlayer);
    if (!CScriptInstance::SaveInstance(*archive, m_pScript))
        stream.SetState(CStream::StateNotAllowed);
    stream.WriteUInt(m_dwState).WriteUInt(m_dwFeatures).WriteUInt(m_dwTaskSwitches);
    m_rcMap.Save(stream);
    stream.WriteInt(m_nStartX).WriteInt(m_nStartY);
    stream.WriteUShort(m_wSitesTaken).WriteUShort(m_wSitesBlocked);
    aistream::WriteIntList(stream, m_anSiteCounter);
    aistream::WriteShort3List(stream, m_aBaseSites);
    stream.WriteInt(m_nCurrentSite);
    m_aBuildingTypes.Save(stream);
    m_aFootprintClasses.Save(stream);
    aistream::WriteTypeList(stream, m_aLostCategories);
    m_aUnitTypes.Save(stream);
    WriteInts(stream, {m_nMaxBuildingWidth, m_nMaxBuildingDepth, m_nSearchRadiusDone, m_nSearchRadius,
                       m_nMaxBuildBaseRange, m_nSearchesExhausted, m_nSiteSearchesExhausted});
    m_aOrders.Save(stream);
    stream.WriteInt(m_nNextOrderId);
    for (int32_t speed : m_anThinkSpeed)
        stream.WriteInt(speed);
    m_aBuildings.Save(stream);
    m_aRebuildList.Save(stream);
    m_aLossMemory.Save(stream);
    m_aWatchedCells.Save(stream);
    WriteInts(stream, {m_nTowerTypeCounter, m_nTowerSideCounter, m_nTowerCounter});
    m_rcBase.Save(stream);
    WriteInts(stream, {m_nKind5Buildings, m_nTowersSinceCheck, m_nTowersOrdered, m_nLastTowerTick, m_nMinHarvesters,
                       m_nMinBuilders});
    m_aProdCounts.Save(stream);
    stream.WriteByte(m_pPlatoons != nullptr ? 1 : 0);
    if (m_pPlatoons != nullptr)
        m_pPlatoons->Save(stream);
    for (const CAIRef<CAIPlatoon>* platoon :
         {&m_pHarvesterPlatoon, &m_pCategoryAPlatoon, &m_pCategoryBPlatoon, &m_pBuildersPlatoon})
        platoon->Save(stream);
    m_aOffensivePlatoons.Save(stream);
    m_aDefensivePlatoons.Save(stream);
    WriteInts(stream, {m_nUnitsInPlatoon, m_nUnitsInBuildersPlatoon, m_nOffensiveProportion, m_nDefensiveProportion,
                       m_nStartAttacksTime, m_nMainEnemy, m_nWaveCounter, m_nRelaxedChoiceCounter, m_nReadinessCounter,
                       m_nCategoryACounter, m_nCategoryBCounter, m_nScanDirection, m_nAttackCountdown,
                       m_nGeneralAttackCountdown, m_nMagicStrikeCounter, m_nAttackMagicSkip, m_nGeneralMagicSkip,
                       m_nMagicToggle, m_nPatrolFlag});
    m_aRoutes.Save(stream);
    for (CAIBridgeSiteList* sites : {&m_aMissingSites1, &m_aStandingSites1, &m_aMissingSites2, &m_aStandingSites2})
        sites->Save(stream);
    m_rcBridgePiece.Save(stream);
    WriteInts(stream, {m_nBridgeFootprint, m_nBridgeMeshValue, m_nBridgeTypeValue, m_nBridgePlanCounter,
                       m_nBridgeRebuildCounter, m_nBridgeAlternation});
    m_aBridgeLossMemory.Save(stream);
    m_aEquipmentTypes.Save(stream);
    stream.WriteInt(m_nEquipmentTick);
    return 1;
}

int CAIPlayer::Load(CStream& stream)
{
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    if (archive == nullptr)
    {
        stream.SetState(CStream::StateNotAllowed);
        return 1;
    }
    m_pPlayer = ReadOwner(*archive);
    // A script held before the load is not this save's.
    DropScript();
    if (!CScriptInstance::LoadInstance(*archive, m_pScript, m_pPlayer))
        stream.SetState(CStream::StateNotAllowed);
    stream.ReadUInt(m_dwState).ReadUInt(m_dwFeatures).ReadUInt(m_dwTaskSwitches);
    m_rcMap.Load(stream);
    stream.ReadInt(m_nStartX).ReadInt(m_nStartY);
    stream.ReadUShort(m_wSitesTaken).ReadUShort(m_wSitesBlocked);
    aistream::ReadIntList(stream, m_anSiteCounter, "site counter");
    aistream::ReadShort3List(stream, m_aBaseSites, "base");
    stream.ReadInt(m_nCurrentSite);
    m_aBuildingTypes.Load(stream);
    m_aFootprintClasses.Load(stream);
    aistream::ReadTypeList(stream, m_aLostCategories, "lost category");
    m_aUnitTypes.Load(stream);
    ReadInts(stream, {&m_nMaxBuildingWidth, &m_nMaxBuildingDepth, &m_nSearchRadiusDone, &m_nSearchRadius,
                      &m_nMaxBuildBaseRange, &m_nSearchesExhausted, &m_nSiteSearchesExhausted});
    m_aOrders.Load(stream);
    stream.ReadInt(m_nNextOrderId);
    for (int32_t& speed : m_anThinkSpeed)
        stream.ReadInt(speed);
    m_aBuildings.Load(stream);
    m_aRebuildList.Load(stream);
    m_aLossMemory.Load(stream);
    m_aWatchedCells.Load(stream);
    ReadInts(stream, {&m_nTowerTypeCounter, &m_nTowerSideCounter, &m_nTowerCounter});
    m_rcBase.Load(stream);
    ReadInts(stream, {&m_nKind5Buildings, &m_nTowersSinceCheck, &m_nTowersOrdered, &m_nLastTowerTick, &m_nMinHarvesters,
                      &m_nMinBuilders});
    m_aProdCounts.Load(stream);
    uint8_t platoonsPresent = 0;
    stream.ReadByte(platoonsPresent);
    // Without a list in the save the member stays as it was: a computer player made for loading has none.
    if (stream.IsGood() && platoonsPresent != 0)
    {
        m_pPlatoons = std::make_unique<CAIPlatoonList>();
        m_pPlatoons->Load(stream);
    }
    for (CAIRef<CAIPlatoon>* platoon :
         {&m_pHarvesterPlatoon, &m_pCategoryAPlatoon, &m_pCategoryBPlatoon, &m_pBuildersPlatoon})
        platoon->Load(stream);
    m_aOffensivePlatoons.Load(stream);
    m_aDefensivePlatoons.Load(stream);
    ReadInts(stream, {&m_nUnitsInPlatoon, &m_nUnitsInBuildersPlatoon, &m_nOffensiveProportion, &m_nDefensiveProportion,
                      &m_nStartAttacksTime, &m_nMainEnemy, &m_nWaveCounter, &m_nRelaxedChoiceCounter,
                      &m_nReadinessCounter, &m_nCategoryACounter, &m_nCategoryBCounter, &m_nScanDirection,
                      &m_nAttackCountdown, &m_nGeneralAttackCountdown, &m_nMagicStrikeCounter, &m_nAttackMagicSkip,
                      &m_nGeneralMagicSkip, &m_nMagicToggle, &m_nPatrolFlag});
    m_aRoutes.Load(stream);
    for (CAIBridgeSiteList* sites : {&m_aMissingSites1, &m_aStandingSites1, &m_aMissingSites2, &m_aStandingSites2})
        sites->Load(stream);
    m_rcBridgePiece.Load(stream);
    ReadInts(stream, {&m_nBridgeFootprint, &m_nBridgeMeshValue, &m_nBridgeTypeValue, &m_nBridgePlanCounter,
                      &m_nBridgeRebuildCounter, &m_nBridgeAlternation});
    m_aBridgeLossMemory.Load(stream);
    m_aEquipmentTypes.Load(stream);
    stream.ReadInt(m_nEquipmentTick);
    BoundLoadedValues();
    return 1;
}

void CAIPlayer::BoundLoadedValues()
{
    // Periods divide tick counts.
    for (int32_t& speed : m_anThinkSpeed)
        speed = std::max(speed, 1);
    m_nStartAttacksTime = std::max(m_nStartAttacksTime, 1);
    // The current base indexes the base list.
    if (m_aBaseSites.IsEmpty())
        m_nCurrentSite = -1;
    else if (m_nCurrentSite < 0 || m_nCurrentSite >= m_aBaseSites.GetSize())
        m_nCurrentSite = 0;
    // Once set up, the counters are indexed by start-point slot: one for each of the 16.
    const bool setUp = (m_dwState & StateSetUpPending) == 0;
    if ((setUp || !m_anSiteCounter.IsEmpty()) && m_anSiteCounter.GetSize() != SiteSlots)
        m_anSiteCounter.SetSize(SiteSlots, -1, 1);
    // Player numbers index the tables of the 16 game players and start-point slots.
    constexpr int32_t PlayerNumbers = 16;
    const auto playerOrNone = [](int32_t& number)
    {
        if (number < -1 || number >= PlayerNumbers)
            number = -1;
    };
    playerOrNone(m_nMainEnemy);
    for (CAIRoute& route : m_aRoutes)
        playerOrNone(route.enemy);
    // The tower rotations take remainders that index the side and the tower types: never below 0.
    for (int32_t* counter : {&m_nTowerTypeCounter, &m_nTowerSideCounter, &m_nTowerCounter})
        *counter = std::max(*counter, 0);
    // A bridge site's positions and rectangles are walked together: a site keeps as many pieces as its shorter list
    // holds, and a site left without pieces goes.
    for (CAIBridgeSiteList* sites : {&m_aMissingSites1, &m_aStandingSites1, &m_aMissingSites2, &m_aStandingSites2})
    {
        for (int32_t k = 0; k < sites->GetSize();)
        {
            CAIBridgeSite& site = (*sites)[k];
            const int32_t pieces = std::min(site.positions.GetSize(), site.rectangles.GetSize());
            site.positions.SetSize(pieces, -1, 1);
            site.rectangles.SetSize(pieces, -1, 1);
            if (pieces == 0)
                sites->RemoveAt(k);
            else
                ++k;
        }
    }
}
