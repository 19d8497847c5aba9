#include "ai/CAIPlayer.h"

#include "app/state/StubCalls.h"
#include "core/CObjectArchive.h"
#include "objects/CGeneric.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"

uint32_t CAIPlayer::GetClassId() const
{
    return ClassIds::AIPlayer;
}

int32_t CAIPlayer::Step(uint32_t)
{
    return 1;
}

namespace
{

int32_t TypeOf(const CGeneric* object)
{
    return object != nullptr ? object->GetTypeId() : -1;
}

} // namespace

void CAIPlayer::OnUnitCreated(CGeneric* unit, CGeneric* source)
{
    RecordStubCall("CAIPlayer::OnUnitCreated %d %d", TypeOf(unit), TypeOf(source));
}

void CAIPlayer::OnUnitDestroyed(CGeneric* unit, int32_t kind)
{
    RecordStubCall("CAIPlayer::OnUnitDestroyed %d %d", TypeOf(unit), kind);
}

void CAIPlayer::OnBuildingCreated(CGeneric* building, int32_t value, int32_t silent)
{
    RecordStubCall("CAIPlayer::OnBuildingCreated %d %d %d", TypeOf(building), value, silent);
}

void CAIPlayer::OnBuildingDestroyed(CGeneric* building, int32_t value, int32_t silent)
{
    RecordStubCall("CAIPlayer::OnBuildingDestroyed %d %d %d", TypeOf(building), value, silent);
}

void CAIPlayer::OnBuildingEvent(int32_t x, int32_t y, int32_t z, int32_t value, int32_t type, CGeneric* building)
{
    RecordStubCall("CAIPlayer::OnBuildingEvent %d %d %d %d %d %d", x, y, z, value, type, TypeOf(building));
}

void CAIPlayer::OnFoundationRemoved(CGeneric* foundation)
{
    RecordStubCall("CAIPlayer::OnFoundationRemoved %d", TypeOf(foundation));
}

void CAIPlayer::OnPassive(CGeneric* object)
{
    // The structure lists go by the player that placed the structure and its placement class.
    const auto* passive = dynamic_cast<const CPassive*>(object);
    RecordStubCall("CAIPlayer::OnPassive %d %d %d", TypeOf(object),
                   passive != nullptr ? static_cast<int32_t>(passive->GetPlacedBy()) : -1,
                   passive != nullptr ? static_cast<int32_t>(passive->GetPlacementClass()) : 0);
}

void CAIPlayer::OnResearchAdded(int32_t researchId)
{
    RecordStubCall("CAIPlayer::OnResearchAdded %d", researchId);
}

void CAIPlayer::OnUnitProduced(int32_t typeId, CGeneric* unit)
{
    RecordStubCall("CAIPlayer::OnUnitProduced %d %d", typeId, TypeOf(unit));
}

uint32_t C1002::GetClassId() const
{
    return ClassIds::C1002;
}

int C1002::Save(CStream& stream)
{
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(m_pGamePlayer);
    else
        stream.WriteUInt(0);
    return stream.IsGood() ? 1 : 0;
}

int C1002::Load(CStream& stream)
{
    m_pGamePlayer = nullptr;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedObjectRef(m_pGamePlayer);
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
    return stream.IsGood() ? 1 : 0;
}
