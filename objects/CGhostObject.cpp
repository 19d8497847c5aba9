#include "objects/CGhostObject.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CHashStream.h"
#include "core/CObjectArchive.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CParticleSet.h"
#include "objects/CActive.h"
#include "objects/CPassive.h"
#include "objects/CParRecord.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/Footprints.h"
#include "objects/NetNumbers.h"
#include "objects/TypeRecordFields.h"
#include "objects/active/BucketWalk.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CEquipment.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/Exploration.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"

#include <algorithm>
#include <bit>

namespace
{

// Type flag of buildings whose ghost is drawn at full light.
constexpr int32_t BuildingUndimmedFlag = 0x1000000;
// The object flag of a ghost that another ghost carries (a tower unit's): it is driven through its carrier.
constexpr uint32_t FlagAttachedGhost = 0x8000;
constexpr int32_t UnownedMapColour = 16;
constexpr int32_t NoMapSign = -1;

// Worked out once from the live object in CopyFrom and saved with the ghost, because the object
// may be gone when the flags are read. FindOriginal picks its lookup by GhostObstacle, and Step
// animates only under GhostAnimated.
uint8_t GhostFlagsOf(CMapObject& object)
{
    uint8_t flags = 0;
    if (object.IsObstacle(0))
        flags |= CGhostObject::GhostObstacle;
    if (object.IsNetObject())
        flags |= CGhostObject::GhostPickable;
    const uint32_t classId = object.GetClassId();
    auto* passive = dynamic_cast<CPassive*>(&object);
    if (passive != nullptr && !IsA(classId, ClassIds::C10211) && !IsA(classId, ClassIds::C14040211))
    {
        flags |= CGhostObject::GhostUndimmed;
        if (IsA(classId, ClassIds::Artefact))
            flags |= CGhostObject::GhostAnimated;
    }
    else if (auto* building = dynamic_cast<CBuilding*>(&object);
             building != nullptr && building->GetTypeRecord() != nullptr &&
             (building->GetTypeRecord()->GetIntOr(BuildingTypeFields::TypeFlags, 0) & BuildingUndimmedFlag) != 0)
        flags |= CGhostObject::GhostUndimmed;
    if (passive != nullptr)
    {
        // The low four bits hold the kind proper and higher bits carry flags, so 0x100003 counts
        // as kind 3 and gets the bridge flag.
        const int32_t kind = passive->GetPassiveKind() & 0xF;
        if (kind >= 1 && kind <= 4)
            flags |= CGhostObject::GhostBridgePiece;
    }
    return flags;
}

// The ghost's type is its object's; the high bit may mark it as a ghost's.
int32_t RealTypeId(int32_t typeId)
{
    // Clears bit 31 only: 0x80000005 becomes 5. StandsAsGhost passes both sides through this, so a
    // marked and an unmarked id of the same type compare equal.
    return static_cast<int32_t>(static_cast<uint32_t>(typeId) & 0x7FFFFFFFu);
}

// Whether the object stands exactly where the ghost was left: type, position and the first two facing bytes.
bool StandsAsGhost(CMapObject& object, const CGhostObject& ghost)
{
    const CShort3& at = object.GetPosition();
    const CShort3& seen = ghost.GetPosition();
    return RealTypeId(object.GetTypeId()) == RealTypeId(ghost.GetTypeId()) && at.x == seen.x && at.y == seen.y &&
           at.z == seen.z && object.GetDirection().x == ghost.GetDirection().x &&
           object.GetDirection().y == ghost.GetDirection().y;
}

// The first live entry of the grid bucket of a position that passes the test, or null.
template <class Test>
CMapObject* FindInBucketOf(const CShort3& at, Test&& test)
{
    CMapObject* found = nullptr;
    // A bucket covers 4 by 4 cells, so cell (13, 6) lies in bucket (3, 1). One bucket is enough,
    // because the tests passed in demand the very same position.
    activebuckets::ForEach(at.GetCellX() / 4, at.GetCellY() / 4,
                           [&](CGeneric* entry)
                           {
                               auto* object = dynamic_cast<CMapObject*>(entry);
                               if (object != nullptr && test(*object))
                                   found = object;
                               // False ends the walk, so a later entry cannot replace the first
                               // match.
                               return found == nullptr;
                           });
    return found;
}

} // namespace

// Sorts an object into a target number that CopyFrom stores in one byte; the results run from 33
// to 56. The tests go from special to general, so their order matters. A null object fails both
// casts and gives 50.
int32_t GetGhostTargetClass(CMapObject* object)
{
    if (auto* building = dynamic_cast<CBuilding*>(object))
    {
        const int32_t kind = building->GetKind();
        const uint32_t flags = building->GetTypeFlags();
        const bool tower = building->HasTowerUnit() != 0;
        // Only an empty tower gets its own number. One with a unit in it, or whose type keeps its
        // owner, goes on to the group numbers below; the manned gate test works the same way.
        if (kind == CBuilding::KindTower && !tower && (flags & BuildingTypeFields::FlagTowerKeepsOwner) == 0)
            return 33;
        if (building->IsMannedGate() && !tower && (flags & BuildingTypeFields::FlagKeepsOwner) == 0)
            return 36;
        // A building without a type record counts as not being in the second group, so it ends as
        // 41 or 42.
        const CParRecord* record = building->GetTypeRecord();
        const bool second = record != nullptr && (static_cast<uint32_t>(record->GetInt(TargetTypeFields::TargetFlags)) &
                                                  TargetTypeFields::FlagSecondGroup) != 0;
        const bool closed = building->IsClosedGroup();
        if (second)
            return closed ? 39 : 40;
        return closed ? 41 : 42;
    }
    auto* passive = dynamic_cast<CPassive*>(object);
    if (passive == nullptr)
        return 50;
    // The word is kept whole because the last test needs bit 0x100000, while the others look at
    // the low four bits. With 0x100008, an object of class C1040211 gives 54 and any other passive
    // gives 52.
    const int32_t word = passive->GetPassiveKind();
    const int32_t kind = word & 0xF;
    if (IsA(passive->GetClassId(), ClassIds::C1040211))
    {
        if (kind == 8)
            return 54;
        if (kind == 9 || kind == 10)
            return 55;
    }
    if (kind >= 1 && kind <= 4)
        return 56;
    return (word & 0x100000) != 0 ? 52 : 50;
}

// Obstacles are looked up through their cell, everything else through the grid bucket. The result
// carries no reference of its own, so a caller that keeps it must add one.
CMapObject* CGhostObject::FindOriginal()
{
    const CShort3& at = GetPosition();
    if ((m_nGhostFlags & GhostObstacle) != 0)
    {
        CRefPtr<CMapObject> there;
        // The bounds test comes first so that the cell lookup is asked only about cells on the
        // map.
        if (IsCellInside(at.GetCellX(), at.GetCellY()) &&
            GetObjectInCell(at.GetCellX(), at.GetCellY(), at.GetLevel(), there, nullptr) != 0 &&
            StandsAsGhost(*there.Get(), *this))
        {
            // No owner is read as -1, the same value CopyFrom stores, so an unowned obstacle
            // matches the ghost of an unowned one.
            const CPlayer* owner = there.Get()->GetPlayer();
            if ((owner != nullptr ? owner->GetNumber() : -1) == m_nPlayer)
                return there.Get(); // the grid holds it
        }
        // A rebuilt obstacle, or one of another owner, is not the one the player saw.
        return nullptr;
    }
    // Ghosts have to be ruled out here: one made from the same object shares its type, position
    // and facing and would pass for the original.
    return FindInBucketOf(at, [&](CMapObject& object)
                          { return &object != this && !IsA(object.GetClassId(), ClassIds::GhostObject) &&
                                   StandsAsGhost(object, *this); });
}

// Several ghosts of one object can stand in the same bucket for different players, so the mask
// decides which is meant. A null object or an empty mask finds nothing.
CGhostObject* FindGhostOf(CMapObject* object, uint16_t playerMask)
{
    if (object == nullptr || playerMask == 0)
        return nullptr;
    // The static_cast relies on the test below, which accepts nothing but a CGhostObject; a null
    // result passes through unchanged.
    return static_cast<CGhostObject*>(FindInBucketOf(
        object->GetPosition(),
        [&](CMapObject& candidate)
        {
            auto* ghost = dynamic_cast<CGhostObject*>(&candidate);
            return ghost != nullptr && StandsAsGhost(*object, *ghost) && ghost->IsSeenBy(playerMask) != 0;
        }));
}

CGhostObject::~CGhostObject()
{
    delete m_pParticles;
    m_pParticles = nullptr;
    if (m_pAttached != nullptr)
        m_pAttached->Release();
    m_pAttached = nullptr;
    ReleaseSubGhosts();
}

void CGhostObject::ReleaseSubGhosts()
{
    m_subGhosts.SetSize(0, -1, 0);
}

uint32_t CGhostObject::GetClassId() const
{
    return ClassIds::GhostObject;
}

int32_t CGhostObject::InitFromType(int32_t typeId)
{
    if (CMapObject::InitFromType(typeId) == 0)
        return 0;
    // With an empty mask the ghost would be given up at its next Step, so CopyFrom has to set the
    // mask before then.
    m_wPlayerMask = 0;
    // Counts the footprint's low 16 bits: 0x0020 has one bit and gives 1, 0x0033 has four and
    // gives 0. An empty footprint also counts as a single cell, so RefreshMinimap still marks the
    // ghost's own position.
    m_nSingleCell = std::popcount(GetFootprint(0) & 0xFFFFu) <= 1 ? 1 : 0;
    return 1;
}

void CGhostObject::ReleaseHeld(int32_t mode)
{
    CMapObject::ReleaseHeld(mode);
    if (m_pAttached != nullptr)
        m_pAttached->Release();
    // Cleared so that the destructor does not release the same reference again.
    m_pAttached = nullptr;
}

// The order and width of the fields must match Load exactly. Most writes go unchecked; the
// stream's state at the end tells whether they worked.
int CGhostObject::Save(CStream& stream)
{
    if (CMapObject::Save(stream) == 0)
        return 0;
    stream.WriteByte(m_nLook).WriteByte(static_cast<uint8_t>(m_nPlayer)).WriteByte(m_nMapMark);
    stream.WriteByte(m_nGhostFlags).WriteByte(m_nTargetClass);
    if (m_subGhosts.Save(stream) == 0)
        return 0;
    stream.WriteByte(static_cast<uint8_t>(m_nButtonId)).WriteByte(static_cast<uint8_t>(m_nButtonIcon));
    stream.WriteByte(m_bEquipmentGhost);
    // Particles are what this machine draws: the state hash leaves them out.
    if (!WriteOwnedParticles(stream, IsWritingStateHash() ? nullptr : m_pParticles))
        return 0;
    // Only an object archive can record a link to another object. Other streams get a zero word in
    // its place, which Load reads and drops, so the value after it stays aligned.
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(m_pAttached);
    else
        stream.WriteUInt(0);
    stream.WriteInt(m_nArtefactValue);
    return stream.IsGood() ? 1 : 0;
}

int CGhostObject::Load(CStream& stream)
{
    if (CMapObject::Load(stream) == 0)
        return 0;
    uint8_t player = 0;
    stream.ReadByte(m_nLook).ReadByte(player).ReadByte(m_nMapMark).ReadByte(m_nGhostFlags).ReadByte(m_nTargetClass);
    // Read as a raw byte and turned back to signed, so that a stored 255 becomes -1, no owner.
    m_nPlayer = static_cast<int8_t>(player);
    if (!stream.IsGood())
        return 0;
    // Sub-ghosts from before the load must go first, or they would be mixed with the saved ones.
    ReleaseSubGhosts();
    // A count beyond what the stream holds fails the list's load.
    if (m_subGhosts.Load(stream) == 0 || !stream.IsGood())
    {
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    uint8_t buttonId = 0;
    uint8_t buttonIcon = 0;
    stream.ReadByte(buttonId).ReadByte(buttonIcon).ReadByte(m_bEquipmentGhost);
    m_nButtonId = static_cast<int8_t>(buttonId);
    m_nButtonIcon = static_cast<int8_t>(buttonIcon);
    delete m_pParticles;
    m_pParticles = nullptr;
    // The particles are read against m_pMesh, so this has to come after the base class has loaded.
    if (!ReadOwnedParticles(this, m_pMesh, stream, m_pParticles))
        return 0;
    // Saved without particles: they start afresh from the mesh.
    if (m_pParticles == nullptr && m_pMesh != nullptr && m_pMesh->m_kind == CMeshInfo::KindParticleEmitter)
        m_pParticles = ParticlesSetup(this, m_pMesh);
    if (m_pAttached != nullptr)
        m_pAttached->Release();
    m_pAttached = nullptr;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedCountedRef(m_pAttached);
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
    stream.ReadInt(m_nArtefactValue);
    return stream.IsGood() ? 1 : 0;
}

// CopyLook casts this untyped pointer straight back to CParticleSet, so it must be exactly that
// type or null.
void* CGhostObject::GetParticleSet()
{
    return m_pParticles;
}

// Sub-ghosts are handed out as the ghost's equipment, so a caller can walk them by index as it
// would a live object's items. An index out of range gives null.
CGeneric* CGhostObject::GetEquipment(int32_t index)
{
    if (index < 0 || index >= m_subGhosts.GetSize())
        return nullptr;
    return dynamic_cast<CGeneric*>(m_subGhosts[index]);
}

int32_t CGhostObject::GetEquipmentCount()
{
    return m_subGhosts.GetSize();
}

// Returns 0 once no player remembers the ghost and 1 as long as it stays. Without GhostAnimated it
// remains frozen in the frame CopyLook took.
int32_t CGhostObject::Step(int32_t)
{
    if (m_wPlayerMask == 0)
    {
        UnregisterNet(0);
        return 0;
    }
    if ((m_nGhostFlags & GhostAnimated) == 0)
        return 1;
    if (m_pParticles == nullptr)
    {
        // Wraps at the channel's length: with 8 frames, frame 7 goes to 0. A length of 0 keeps the
        // frame at 0.
        const uint16_t next = static_cast<uint16_t>(GetAnimFrame(0) + 1);
        SetAnimFrame(0, next >= GetChannelLength(0) ? 0 : next);
    }
    else if (g_bFullTick != 0)
        m_pParticles->Step();
    return 1;
}

int32_t CGhostObject::ReRegisterNet()
{
    const int32_t result = CMapObject::ReRegisterNet();
    if (IsPlaced())
        CountIn(m_ptLoc);
    return result;
}

// The argument only switches the call on; the players affected come from the owner's alliance
// mask, not from its value.
void CGhostObject::UpdateSeenMasks(int32_t bit)
{
    if (bit == 0 || m_nPlayer < 0 || (m_flags & FlagAttachedGhost) != 0)
        return;
    // The owner's allies know what stands there now.
    if (const CGamePlayer* owner = CGame::GetPlayer(m_nPlayer))
        AddSeenMask(owner->m_alliance);
}

// If the viewer sees the original, only the map sign is updated; otherwise the ghost's marks are
// wiped. Call it before changing m_wPlayerMask, because RefreshMinimap does nothing for a viewer
// who does not see the ghost.
void CGhostObject::ForgetForViewer()
{
    CMapObject* original = FindOriginal();
    if (original != nullptr && original->IsSeenBy(GetLocalPlayerMask()) != 0)
        UpdateMapSign(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel(), 0);
    else
        RefreshMinimap(0);
}

// Takes the given players out of the mask, as they no longer need the memory: 0b0110 with 0b0010
// leaves 0b0100. An attached ghost ignores the call and gets its mask from its carrier.
void CGhostObject::AddSeenMask(uint16_t playerMask)
{
    if ((m_flags & FlagAttachedGhost) != 0)
        return;
    if ((GetLocalPlayerMask() & m_wPlayerMask & playerMask) != 0)
        ForgetForViewer();
    m_wPlayerMask = static_cast<uint16_t>(m_wPlayerMask & ~playerMask);
    // The whole mask is handed over instead of the removed bits, so carrier and attached ghost end
    // up equal.
    if (m_pAttached != nullptr)
        m_pAttached->SetPlayerMaskNotify(m_wPlayerMask);
}

// Replaces the mask outright. The map is touched only when the local viewer drops out; a viewer
// who is added gets nothing drawn here.
void CGhostObject::SetPlayerMaskNotify(uint16_t mask)
{
    const uint16_t viewer = GetLocalPlayerMask();
    if ((viewer & m_wPlayerMask) != 0 && (viewer & mask) == 0)
        ForgetForViewer();
    m_wPlayerMask = mask;
}

int32_t CGhostObject::RemoveMapSign(uint16_t playerMask)
{
    // The marks are wiped before the bits are cleared, while the ghost still counts as seen.
    if ((playerMask & GetLocalPlayerMask()) != 0 && (m_wPlayerMask & playerMask) != 0)
        RefreshMinimap(0);
    m_wPlayerMask = static_cast<uint16_t>(m_wPlayerMask & ~playerMask);
    return CMapObject::RemoveMapSign(playerMask);
}

// A nonzero draw puts the marks on the minimap, zero takes them off. Ghosts without a mark or a
// place on the map have nothing to show.
void CGhostObject::RefreshMinimap(int32_t draw)
{
    if (m_nMapMark == NoMapMark || !IsPlaced())
        return;
    // The range check keeps the shift inside the 16-bit mask: player 3 gives 8, while -1 gives 0
    // and with it the unowned colour.
    const uint16_t ownerBit = m_nPlayer >= 0 && m_nPlayer < 16 ? static_cast<uint16_t>(1u << m_nPlayer) : 0;
    const int32_t colour = ownerBit != 0 ? m_nLook : UnownedMapColour;
    const CGamePlayer* viewer = MiniMapGetPlayer();
    if (IsSeenBy(viewer != nullptr ? viewer->m_iff : 0) == 0)
        return;
    const int32_t level = m_ptLoc.GetLevel();
    const auto drawCell = [&](int32_t x, int32_t y)
    {
        if (level < 0 || level >= CCellLayers::Levels || !IsCellInside(x, y))
            return;
        // Hidden masks are kept per block of 4 by 4 cells, so cell (13, 6) reads block (3, 1).
        const uint16_t hidden = CellLayers().hiddenMask[level][BlockIndex(x >> 2, y >> 2)];
        const bool blockShown = (MiniMapGetViewerMask() & hidden) == 0;
        const bool ownerShown = ownerBit == 0 || (ownerBit & MiniMapGetShownMask()) != 0;
        // Drawing needs a block the viewer can see. Wiping is also allowed in a hidden block while
        // a map sign is set, or a mark drawn earlier would stay behind.
        if (!(blockShown || (draw == 0 && GetMapSign() != NoMapSign)) || !ownerShown)
            return;
        const CInt4 rect = MiniMapGetRect();
        // The right and bottom edges lie outside the rectangle.
        if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom)
            return;
        UpdateMapSign(x, y, level, draw);
        MiniMapDrawObject(m_nMapMark, ownerBit, colour, x, y, level, draw);
    };
    if (m_nSingleCell != 0)
    {
        drawCell(m_ptLoc.GetCellX(), m_ptLoc.GetCellY());
        return;
    }
    // The footprint is taken for the ghost's facing, so a turned building marks the cells it
    // really covered.
    ForEachFootprintCell(GetFootprint(m_dir.x), m_ptLoc.GetCellX(), m_ptLoc.GetCellY(),
                         [&](int32_t, int32_t x, int32_t y) { drawCell(x, y); });
}

// Takes a counted reference of its own, since MakeGhost returns a pointer without one. The flag
// makes the attached ghost ignore UpdateSeenMasks and AddSeenMask. Null just lets go of the
// present one.
void CGhostObject::SetAttached(CGhostObject* ghost)
{
    if (ghost == m_pAttached)
        return;
    if (ghost != nullptr)
    {
        ghost->AddRef();
        ghost->m_flags |= FlagAttachedGhost;
        // A tower unit's ghost is drawn like the building's, dimmed.
        ghost->m_nGhostFlags = static_cast<uint8_t>(ghost->m_nGhostFlags & ~GhostUndimmed);
    }
    if (m_pAttached != nullptr)
        m_pAttached->Release();
    m_pAttached = ghost;
}

// Serves both the ghost and its sub-ghosts. InitFromType must have run, because the mesh decides
// what is copied.
void CGhostObject::CopyLook(CGeneric& object)
{
    // The copy of the object's particles, when both meshes are emitters.
    if (m_pMesh != nullptr && m_pMesh->m_kind == CMeshInfo::KindParticleEmitter)
    {
        if (const auto* particles = static_cast<const CParticleSet*>(object.GetParticleSet()))
        {
            delete m_pParticles;
            m_pParticles = particles->Clone(this);
        }
    }
    m_bVariant = object.GetVariant();
    for (int32_t part = 0; part < AnimationChannels; ++part)
    {
        // A frame is taken over only if this mesh has it: with length 8, frame 7 is copied and 8
        // is not. Without a mesh no frame is copied.
        const uint16_t frames = m_pMesh != nullptr ? m_pMesh->m_animLengths[part] : 0;
        if (object.GetAnimFrame(part) < frames)
            SetAnimFrame(part, object.GetAnimFrame(part));
    }
}

// Meant for a fresh ghost after InitFromType: the equipment is appended to m_subGhosts without
// emptying it first.
void CGhostObject::CopyFrom(CMapObject& object, uint16_t mask)
{
    CopyLook(object);
    SetMaxHitPoints(object.GetMaxHitPoints());
    SetHitPoints(object.GetHitPoints());
    m_wPlayerMask = mask;
    auto* active = dynamic_cast<CActive*>(&object);
    m_nLook = active != nullptr ? static_cast<uint8_t>(active->GetLookIndex()) : 0;
    const CPlayer* owner = object.GetPlayer();
    m_nPlayer = static_cast<int8_t>(owner != nullptr ? owner->GetNumber() : -1);
    const int32_t count = object.GetEquipmentCount();
    for (int32_t i = 0; i < count; ++i)
    {
        CGeneric* item = object.GetEquipment(i);
        // A null item gives a null cast, so the test below stops before it touches the item.
        auto* equipment = dynamic_cast<CEquipment*>(item);
        // Only the items that hang on the object's mesh are seen; units carried along are not.
        if (equipment == nullptr || item->AsMoveable() != nullptr || equipment->GetAttachPoint() < 0)
            continue;
        auto* sub = new CGhostObject();
        if (sub->InitFromType(item->GetTypeId()) == 0)
        {
            sub->Release();
            continue;
        }
        sub->SetHolder(this);
        sub->CopyLook(*item);
        sub->m_bEquipmentGhost = 1;
        // Uses the object's slot i, not the place in m_subGhosts, as skipped items make the two
        // differ: if item 0 is skipped, item 1 becomes sub-ghost 0 but keeps the button of slot 1.
        sub->m_nButtonId = static_cast<int8_t>(active != nullptr ? active->GetEquipmentButtonId(i) : -1);
        sub->m_nButtonIcon = static_cast<int8_t>(equipment->GetAttachPoint());
        sub->m_nLook = static_cast<uint8_t>(equipment->GetLookIndex());
        sub->m_dir = item->GetDirection();
        const int32_t n = m_subGhosts.GetSize();
        m_subGhosts.SetSize(n + 1, -1, 1);
        m_subGhosts[n] = sub; // the list keeps the set-up's reference
    }
    const uint32_t classId = object.GetClassId();
    auto* passive = dynamic_cast<CPassive*>(&object);
    if (IsA(classId, ClassIds::Building))
        m_nMapMark = BuildingMapMark;
    else if (passive != nullptr)
    {
        const int32_t mark = MinimapColourOf(passive->GetPassiveKind());
        // A colour outside the usable range becomes NoMapMark, which makes RefreshMinimap return
        // at once.
        m_nMapMark = mark > 0 && mark < NoMapMark ? static_cast<uint8_t>(mark) : NoMapMark;
    }
    m_nGhostFlags = GhostFlagsOf(object);
    if (IsA(classId, ClassIds::C14040211))
        m_nArtefactValue = static_cast<C14040211&>(object).GetValue();
    m_nTargetClass = static_cast<uint8_t>(GetGhostTargetClass(&object));
}

// Only human players get ghosts, so a mask without any gives null, as do a type that cannot be set
// up and a position that takes no ghost. The returned pointer carries no reference for the caller.
CGhostObject* MakeGhost(CMapObject* object, uint16_t playerMask)
{
    const uint16_t mask = static_cast<uint16_t>(playerMask & CGame::GetHumanPlayersMask());
    if (object == nullptr || mask == 0)
        return nullptr;
    auto* ghost = new CGhostObject();
    if (ghost == nullptr)
        return nullptr;
    if (!ghost->InitFromType(object->GetTypeId()))
    {
        ghost->Release();
        return nullptr;
    }
    // Filled before it enters the grid, so it already has its player mask when FindGhostOf can
    // come across it.
    ghost->CopyFrom(*object, mask);
    ghost->SetPosition(object->GetPosition(), object->GetDirection(), CMapObject::PositionEnter);
    // Nothing but the grid keeps the ghost: one that found no place is gone with the set-up's reference.
    const bool placed = ghost->IsPlaced();
    if (placed)
    {
        RegisterNet(ghost);
        ghost->RefreshMinimap(1);
        // The unit in a building's tower is remembered with it.
        if (auto* building = dynamic_cast<CBuilding*>(object))
        {
            auto* unit = dynamic_cast<CMapObject*>(building->GetTowerUnit());
            // The comparison keeps a building from being remembered as its own tower unit, which
            // would recurse without end. If the unit gets no ghost, null is passed and nothing is
            // attached.
            if (unit != nullptr && unit != object)
                ghost->SetAttached(MakeGhost(unit, mask));
        }
    }
    // The ghost may be gone after this, which is why placed was read beforehand.
    ghost->Release();
    return placed ? ghost : nullptr;
}
