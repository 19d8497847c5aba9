/*
 * Writes and reads the object references of a stored dialog scene. WriteObjectRef asks Classify
 * what a reference becomes, then writes null, a code with its numbers, or an identity followed at
 * first use by the object itself. The reading methods all go through ReadRef, which resolves codes
 * against the running game and leaves new identities to ReadNewObject; they differ only in how
 * they settle the reference count. SetStoredRect must come before writing and SetOriginWorldIndex
 * before reading, as both steer the decisions. Script modules renamed while writing keep their new
 * ids until RestoreGuids or the destructor runs.
 */
#include "world/snapshot/CSnapshotArchive.h"

#include "ai/CAIPlayer.h"
#include "ai/CGamePlayerRef.h"
#include "core/CClassFactory.h"
#include "app/state/CGame.h"
#include "core/CRefObject.h"
#include "core/CSerializable.h"
#include "core/NewGuid.h"
#include "core/TraceLog.h"
#include "objects/CGeneric.h"
#include "objects/CGhostObject.h"
#include "objects/ClassIds.h"
#include "objects/effects/CSmoke.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CCompiledScript.h"
#include "world/CW.h"

namespace
{

// Marks class ids whose objects are judged by their main object.
constexpr uint32_t StandsForBit = 0x80000000u;

bool Has(uint32_t classId, uint32_t mask)
{
    // Every bit of the mask must be set, so a broad mask also matches more special classes: id
    // 0x20111 passes for 0x11 as well as for 0x20111.
    return (classId & mask) == mask;
}

// The object whose position decides whether a map object is stored: a smoke that follows an object and an
// explosion that rides on a carrier go with that object, everything else by itself.
const CGeneric* JudgedObject(CGeneric* object, uint32_t classId)
{
    if (Has(classId, ClassIds::Smoke))
    {
        const auto* smoke = dynamic_cast<const CSmoke*>(object);
        if (smoke != nullptr && smoke->GetFollowed() != nullptr)
            return smoke->GetFollowed();
    }
    if (Has(classId, ClassIds::Expl) && object->GetHolder() != nullptr)
        return object->GetHolder();
    return object;
}

// The slot of a world in the game's world table, or -1.
int32_t WorldSlot(const CW* world)
{
    for (int32_t slot = 0; slot < CGame::MaxWorlds; ++slot)
    {
        // The null test keeps a null world from matching an empty slot of the table.
        if (world != nullptr && CGame::GetWorld(slot) == world)
            return slot;
    }
    return -1;
}

} // namespace

CSnapshotArchive::~CSnapshotArchive()
{
    RestoreGuids();
}

void CSnapshotArchive::SetStoredRect(const CInt4& cells)
{
    // A block is 4 cells of 256 units, 1024 in all. Cells 10 to 50 give left (2 + 2) * 1024 = 4096
    // and right (12 - 2) * 1024 = 10240. A rectangle too small for the margins ends with right at
    // or below left, and then no position lies inside.
    constexpr int32_t BlockUnits = 4 * 256;
    m_stored.left = (cells.left / 4 + 2) * BlockUnits;
    m_stored.top = (cells.top / 4 + 2) * BlockUnits;
    m_stored.right = (cells.right / 4 - 2) * BlockUnits;
    m_stored.bottom = (cells.bottom / 4 - 2) * BlockUnits;
}

void CSnapshotArchive::RestoreGuids()
{
    // The entries hold plain pointers, so the renamed modules must still be alive here. Emptying
    // the list afterwards makes a second call, such as the destructor's, do nothing.
    for (int32_t i = 0; i < m_guids.GetSize(); ++i)
    {
        if (auto* module = dynamic_cast<CCompiledScript*>(m_guids[i].object))
            module->SetFileId(m_guids[i].original);
    }
    m_guids.SetSize(0);
}

bool CSnapshotArchive::InStoredRect(int32_t x, int32_t y) const
{
    // Left and top belong to the rectangle, right and bottom do not.
    return x >= m_stored.left && x < m_stored.right && y >= m_stored.top && y < m_stored.bottom;
}

uint32_t CSnapshotArchive::Classify(CSerializable* object) const
{
    // The tests run from special to general and the first match wins, so their order matters.
    if (object == nullptr)
        return CodeNull;
    const uint32_t id = object->GetClassId();
    auto* generic = dynamic_cast<CGeneric*>(object);
    if ((id & StandsForBit) != 0)
    {
        // A part without a main object, or one that is its own, is written as null. Otherwise the
        // main object's position decides, though the identity is given to the part itself.
        CGeneric* main = generic != nullptr ? generic->GetMainObject() : nullptr;
        if (main == nullptr || main == generic)
            return CodeNull;
        const CShort3& at = main->GetPosition();
        // Coordinates are kept in signed shorts but mean 0 to 65535: a stored -24576 stands for
        // 40960. Without the cast the far half of the range would compare as negative.
        return InStoredRect(static_cast<uint16_t>(at.x), static_cast<uint16_t>(at.y)) ? FirstIdentity : CodeNull;
    }
    // Must precede the 0x11 test, which these ids also pass.
    if (Has(id, 0x20111))
        return CodeNull;
    if (Has(id, 0x11))
    {
        if (generic == nullptr)
            return CodeNull;
        // A ghost flagged as always stored skips the position test.
        if (Has(id, ClassIds::GhostObject))
        {
            const auto* ghost = dynamic_cast<const CGhostObject*>(generic);
            if (ghost != nullptr && ghost->IsAlwaysStored())
                return FirstIdentity;
        }
        const CShort3& at = JudgedObject(generic, id)->GetPosition();
        return InStoredRect(static_cast<uint16_t>(at.x), static_cast<uint16_t>(at.y)) ? FirstIdentity : CodeNull;
    }
    if (Has(id, 0x21) || Has(id, 0x2002) || Has(id, 0x20002) || Has(id, 0x8002))
        return FirstIdentity;
    if (Has(id, 0x10002) || Has(id, 0x102))
        return CodeNull;
    if (Has(id, 0x4002))
        return CodeWorld;
    if (Has(id, 0x1002))
        return CodeHolder;
    if (Has(id, 0x802))
        return CodeAIPlayer;
    if (Has(id, 0x402))
        return CodeGamePlayer;
    if (Has(id, 0x202))
        return CodePlayer;
    return CodeNull;
}

void CSnapshotArchive::WriteObjectRef(CSerializable* object)
{
    const uint32_t kind = Classify(object);
    // A case that cannot get its numbers breaks out to the null code at the end, so the reader
    // finds a complete reference either way.
    switch (kind)
    {
    case CodePlayer:
    {
        auto* player = dynamic_cast<CPlayer*>(object);
        if (player == nullptr)
            break;
        WriteUInt(CodePlayer).WriteUInt(static_cast<uint32_t>(player->GetNumber()));
        WriteUInt(static_cast<uint32_t>(player->GetWorldIndex()));
        return;
    }
    case CodeGamePlayer:
    {
        auto* gamePlayer = dynamic_cast<CGamePlayer*>(object);
        if (gamePlayer == nullptr)
            break;
        WriteUInt(CodeGamePlayer).WriteUInt(static_cast<uint32_t>(gamePlayer->m_number));
        return;
    }
    case CodeAIPlayer:
    {
        auto* ai = dynamic_cast<CAIPlayer*>(object);
        CPlayer* player = ai != nullptr ? ai->GetPlayer() : nullptr;
        if (player == nullptr)
            break;
        WriteUInt(CodeAIPlayer).WriteUInt(static_cast<uint32_t>(player->GetNumber()));
        WriteUInt(static_cast<uint32_t>(player->GetWorldIndex()));
        return;
    }
    case CodeHolder:
    {
        auto* holder = dynamic_cast<CGamePlayerRef*>(object);
        CGamePlayer* owner = holder != nullptr ? holder->GetGamePlayer() : nullptr;
        if (owner == nullptr)
            break;
        WriteUInt(CodeHolder).WriteUInt(static_cast<uint32_t>(owner->m_number));
        return;
    }
    case CodeWorld:
    {
        const int32_t slot = WorldSlot(dynamic_cast<CW*>(object));
        if (slot < 0)
            break;
        WriteUInt(CodeWorld).WriteUInt(static_cast<uint32_t>(slot));
        return;
    }
    case FirstIdentity:
    {
        // The first object gets 22, the next 23. The entry is made before the object's data is
        // written, so a reference back to it from inside that data, or any later one, writes just
        // the number.
        auto [identity, added] = m_ids.TryEmplace(object, m_nextIdentity);
        WriteUInt(*identity);
        if (!added)
            return;
        ++m_nextIdentity;
        // A module without a native part gets its new id before its definition is written, so the
        // stream carries the new id. The original is noted first for RestoreGuids.
        if (auto* module = dynamic_cast<CCompiledScript*>(object); module != nullptr && module->GetNative() == nullptr)
        {
            const int32_t n = m_guids.GetSize();
            m_guids.SetSize(n + 1);
            m_guids[n].object = object;
            m_guids[n].original = module->GetFileId();
            m_guids[n].given = NewGuid();
            module->SetFileId(m_guids[n].given);
        }
        if (!EnterDefinition())
            return;
        if (!WriteNewObject(object))
            SetState(StateNotAllowed);
        LeaveDefinition();
        return;
    }
    default:
        break;
    }
    WriteUInt(CodeNull);
}

int32_t CSnapshotArchive::MapWorldIndex(uint32_t w) const
{
    // With origin world 1, index 1 becomes 3 and 2 stays 2; with origin -1 every index passes
    // unchanged.
    return m_originWorld >= 0 && w == static_cast<uint32_t>(m_originWorld) ? ReplayWorld : static_cast<int32_t>(w);
}

void CSnapshotArchive::ReadRef(CSerializable*& object, bool& defined)
{
    object = nullptr;
    defined = false;
    if (!IsOpen() || (GetFlags() & ModeRead) == 0 || GetState() != StateOk)
        return;
    uint32_t code = 0;
    ReadUInt(code);
    if (!IsGood() || code == CodeNull)
        return;
    // The numbers come from the stream and are checked before they are used as indices. Being
    // unsigned, a -1 written as 0xFFFFFFFF fails the upper limit too.
    const auto refuse = [this, code]()
    {
        TraceLog("dialog scene: reference code %u with numbers out of range\n", code);
        SetState(StateNotAllowed);
    };
    uint32_t p = 0;
    uint32_t w = 0;
    switch (code)
    {
    case CodePlayer:
    case CodeAIPlayer:
    {
        ReadUInt(p).ReadUInt(w);
        if (!IsGood())
            return;
        if (p >= MaxPlayers || w >= MaxWorlds)
            return refuse();
        CGamePlayer* gamePlayer = CGame::GetPlayer(static_cast<int32_t>(p));
        // A player absent from the running game reads as null, which is not an error.
        CPlayer* player = gamePlayer != nullptr ? gamePlayer->GetPlayer(MapWorldIndex(w)) : nullptr;
        if (code == CodePlayer)
            object = player;
        else if (player != nullptr)
            object = player->GetAI();
        return;
    }
    case CodeGamePlayer:
    case CodeHolder:
    {
        ReadUInt(p);
        if (!IsGood())
            return;
        if (p >= MaxPlayers)
            return refuse();
        CGamePlayer* gamePlayer = CGame::GetPlayer(static_cast<int32_t>(p));
        if (code == CodeGamePlayer)
            object = gamePlayer;
        else if (gamePlayer != nullptr)
            object = gamePlayer->GetScriptHandle();
        return;
    }
    case CodeWorld:
        ReadUInt(w);
        if (!IsGood())
            return;
        if (w >= MaxWorlds)
            return refuse();
        object = CGame::GetWorld(MapWorldIndex(w));
        return;
    default:
        break;
    }
    // Codes 1 to 16 have no meaning here and are refused.
    if (code < FirstIdentity)
        return refuse();
    // A null entry marks an identity whose definition failed earlier, so a further reference to it
    // is an error, not a null object.
    if (CSerializable** found = m_read.Find(code))
    {
        object = *found;
        if (object == nullptr)
            SetState(StateNotAllowed);
        return;
    }
    if (!EnterDefinition())
        return;
    CSerializable* created = nullptr;
    const int32_t read = ReadNewObject(code, created);
    LeaveDefinition();
    // Has an effect only when ReadNewObject entered nothing, as for an unknown class; the identity
    // is then marked as failed. An existing entry stays as it is.
    m_read.TryEmplace(code, nullptr);
    if (read == 0 || !IsGood())
    {
        SetState(StateNotAllowed);
        return;
    }
    object = created;
    defined = true;
}

int32_t CSnapshotArchive::ReadNewObject(uint32_t identity, CSerializable*& object)
{
    object = nullptr;
    const CClassFactory* factory = GetClassFactory();
    CSerializable* created = factory != nullptr ? factory->ReadAndCreateObject(*this) : nullptr;
    if (created == nullptr)
    {
        if (IsGood())
            TraceLog("dialog scene: unknown class in object %u\n", identity);
        return 0;
    }
    m_read.TryEmplace(identity, created);
    // Loading may define further objects and add entries to the map, so the slot is looked up
    // anew. It is nulled before the release, so that no later reference finds the refused object.
    if (!created->Load(*this) || !IsGood())
    {
        *m_read.Find(identity) = nullptr;
        ReleaseReadObject(created);
        return 0;
    }
    object = created;
    return 1;
}

void CSnapshotArchive::ReadObjectRef(CSerializable*& object)
{
    bool defined = false;
    ReadRef(object, defined);
    if (object == nullptr || !defined)
        return;
    // A plain link holds no reference, so the one that came with the definition is given back: a
    // count of 3 after loading is lowered to 2. A reference to an object read before changes
    // nothing.
    if (auto* counted = dynamic_cast<CRefObject*>(object); counted != nullptr && counted->GetRefCount() >= 1)
        counted->LowerRefCount(counted->GetRefCount() - 1);
}

void CSnapshotArchive::ReadCountedObjectRef(CSerializable*& object)
{
    ReadElementRef(object);
}

void CSnapshotArchive::ReadElementRef(CSerializable*& object)
{
    bool defined = false;
    ReadRef(object, defined);
    // Every holder that reads here releases what it read, a player or a world as much as a map object: each
    // counted object gains the reference.
    if (object == nullptr || defined)
        return;
    if (auto* counted = dynamic_cast<CRefObject*>(object))
        counted->AddRef();
}

bool CSnapshotArchive::HasMoreToRead()
{
    // A stream already in error leaves here, before ClearEndState could touch its state.
    if (!IsGood() || !CheckEnd())
        return false;
    const bool more = CanRead() != 0;
    ClearEndState();
    return more;
}
