// The harvester: commands 34 and 35 and the harvesting, closing, debris, turning and docking states, the load and its
// cargo item, the destination refinery, the harvest point and the cell searches its scripts use.
#include "objects/harvest/CHarvester.h"

#include "app/state/CGame.h"
#include "core/CByte3.h"
#include "core/CObjectArchive.h"
#include "core/CRefPtr.h"
#include "core/CStream.h"
#include "core/GameRandom.h"
#include "core/NetTraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/C411.h"
#include "objects/CCommand.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/effects/C40411.h"
#include "objects/harvest/HarvestCellSearch.h"
#include "players/CPlayer.h"
#include "players/CTargetTable.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace
{

// One result cell shared by all harvesters. FindResourceAt writes it and the static GetFoundCell
// getters read it, so a script has to read it before another search, by whichever harvester,
// replaces it.
CShort3 g_foundCell;

// The largest height difference among the four tested cells that still counts as flat: 64 passes,
// 65 does not.
constexpr int32_t FlatGroundSpan = 64;
// Used in place of a real height for a cell outside the map, or for every tested cell when the
// debris point is above level 0. One such cell beside ground of height 0 gives a span of 2048 and
// fails the test, while four of them give a span of 0 and pass.
constexpr int32_t OtherLevelHeight = 2048;
// Keeps the low 13 bits of a height. The bits above them hold the level, which is why
// IsDebrisGroundFlat tests z >> 13.
constexpr uint16_t HeightMask = 0x1FFF;
// The command panel's entries of the harvester's buttons and their codes.
constexpr int32_t HarvestEntry = 6;
constexpr int32_t HarvestCode = 17;
constexpr int32_t FirstUnloadEntry = 23;
constexpr int32_t SecondUnloadEntry = 24;
constexpr int32_t UnloadCode = 18;

// The test runs one way: the alliance mask of holder is checked against the IFF bits of the other
// player. Swapping the arguments can change the answer, and a null on either side counts as not
// allied.
bool Allied(const CPlayer* holder, const CPlayer* of)
{
    return holder != nullptr && of != nullptr && (holder->GetAllianceMask() & of->GetIff()) != 0;
}

// Gives -1 for null and for an object that is not a map object, so the log lines can pass a
// shooter without checking it.
int32_t NetNumberOf(CGeneric* object)
{
    CMapObject* mapObject = object != nullptr ? object->AsMapObject() : nullptr;
    return mapObject != nullptr ? mapObject->GetNetNum() : -1;
}

} // namespace

CHarvester::CHarvester()
{
    // The z value doubles as the marker for "no point set". SetHarvestPoint overwrites it with a
    // real level.
    m_ptHarvestPoint.z = NoHarvestPoint;
}

CHarvester::~CHarvester()
{
    // Both fields hold counted references, and passing null to the setters is what gives them
    // back.
    SetCargoItem(nullptr);
    SetDestination(nullptr);
}

uint32_t CHarvester::GetClassId() const
{
    return ClassIds::Harvester;
}

bool CHarvester::IsAlive(const CGeneric* object)
{
    return object != nullptr && object->IsActive();
}

// Replaces the counted reference to the refinery. The new object is referenced and stored before
// the old one is released, so whatever the release sets off already finds the new value in the
// field.
void CHarvester::SetDestination(CGeneric* object)
{
    if (object == m_pDestination)
        return;
    if (object != nullptr)
        object->AddRef();
    CGeneric* old = m_pDestination;
    m_pDestination = object;
    if (old != nullptr)
        old->Release();
}

void CHarvester::SetCargoItem(CGeneric* item)
{
    if (item == m_pCargoItem)
        return;
    if (item != nullptr)
        item->AddRef();
    CGeneric* old = m_pCargoItem;
    m_pCargoItem = item;
    if (old != nullptr)
        old->Release();
}

// ---- Stream form ----

int CHarvester::Save(CStream& stream)
{
    // The order of the writes below is the stream format, and Load reads the same fields in the
    // same order. A change here needs the same change there.
    const int result = CBuilder::Save(stream);
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    const auto writeRef = [&](CGeneric* object)
    {
        // References can only be written through an object archive. Other streams get a zero word
        // instead, so the layout keeps a slot for the reference.
        if (archive != nullptr)
            archive->WriteObjectRef(object);
        else
            stream.WriteUInt(0);
    };
    stream.WriteFloat(m_fHM).WriteInt(m_nHarvestDelay).WriteInt(m_nAnimFrames).WriteInt(m_nAnimStep);
    writeRef(m_pDestination);
    // A point that fails to save only marks the stream state. The return value remains that of the
    // base class.
    if (m_ptDestEntrance.Save(stream) == 0)
        stream.SetState(2);
    stream.WriteByte(m_byDestHeading);
    if (m_ptHarvestPoint.Save(stream) == 0)
        stream.SetState(2);
    if (m_ptHarvestCell.Save(stream) == 0)
        stream.SetState(2);
    stream.WriteFloat(m_fDelivered);
    writeRef(m_pCargoItem);
    return result;
}

int CHarvester::Load(CStream& stream)
{
    // When the base part fails, the harvester's own fields stay as they were.
    if (CBuilder::Load(stream) == 0)
        return 0;
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    const auto readRef = [&](CGeneric*& field)
    {
        // The field is emptied before the old object is released, so it never points to an object
        // that may just have been destroyed.
        CGeneric* old = field;
        field = nullptr;
        if (old != nullptr)
            old->Release();
        if (archive != nullptr)
            archive->ReadTypedCountedRef(field);
        else
        {
            // Skips the placeholder word that Save writes without an archive. The reference stays
            // null and the next read starts at the right place.
            uint32_t identity = 0;
            stream.ReadUInt(identity);
        }
    };
    stream.ReadFloat(m_fHM).ReadInt(m_nHarvestDelay).ReadInt(m_nAnimFrames).ReadInt(m_nAnimStep);
    readRef(m_pDestination);
    if (m_ptDestEntrance.Load(stream) == 0)
        stream.SetState(2);
    stream.ReadByte(m_byDestHeading);
    if (m_ptHarvestPoint.Load(stream) == 0)
        stream.SetState(2);
    if (m_ptHarvestCell.Load(stream) == 0)
        stream.SetState(2);
    stream.ReadFloat(m_fDelivered);
    readRef(m_pCargoItem);
    return 1;
}

// ---- References, owner and equipment ----

void CHarvester::ReleaseHeld(int32_t mode)
{
    SetDestination(nullptr);
    CBuilder::ReleaseHeld(mode);
}

void CHarvester::OnWorldRemoved(CW* world)
{
    CBuilder::OnWorldRemoved(world);
    // The destination is tied to a world through its owner, so a refinery whose owner plays in the
    // removed world has to be let go.
    if (m_pDestination != nullptr && m_pDestination->GetPlayer() != nullptr &&
        m_pDestination->GetPlayer()->GetWorld() == world)
        SetDestination(nullptr);
}

void CHarvester::ChangeOwner(CPlayer* player)
{
    // Has to run before the base call, while GetPlayer still returns the old owner. Under an ally
    // of that owner the work and the destination carry on; otherwise the harvester winds down and
    // forgets the refinery.
    if (player == nullptr || !Allied(player, GetPlayer()))
    {
        WindDown();
        SetDestination(nullptr);
    }
    CBuilder::ChangeOwner(player);
}

int32_t CHarvester::AddEquipment(CGeneric* item, int32_t argument)
{
    const int32_t index = CBuilder::AddEquipment(item, argument);
    // The first item fitted while there is no cargo item becomes the one whose frame shows the
    // load. Later items leave it alone. The display is updated at once because the harvester may
    // already carry something.
    if (m_pCargoItem == nullptr && item != nullptr)
    {
        SetCargoItem(item);
        UpdateCargoDisplay();
    }
    return index;
}

int32_t CHarvester::RemoveEquipmentAt(int32_t index)
{
    // The comparison must come before the base call, since after the removal the index no longer
    // refers to this item.
    if (m_pCargoItem != nullptr && index >= 0 && index < GetEquipmentCount() && GetEquipment(index) == m_pCargoItem)
        SetCargoItem(nullptr);
    return CBuilder::RemoveEquipmentAt(index);
}

void CHarvester::FillTargetTable(CTargetTable& table)
{
    CBuilder::FillTargetTable(table);
    // A confined harvester offers only what the base class put into the table.
    if (IsConfined() != 0)
        return;
    // The panel numbers its entries from 1.
    table.Set(HarvestEntry - 1, HarvestCode);
    table.Set(FirstUnloadEntry - 1, UnloadCode);
    table.Set(SecondUnloadEntry - 1, UnloadCode);
}

// ---- Hits and leaving the building ----

CMoveable* CHarvester::HitByMissile(CMissile* missile, const CShort3& hitPoint, int32_t sl, const int32_t* damage,
                                    const int32_t* modifiers)
{
    CGeneric* shooter = missile != nullptr ? missile->GetShooterObject() : nullptr;
    NetTraceLog5("Hit: netnum=%d, ptHitPt=(0x%x, 0x%x, 0x%x), sl=%d, HPdam1=%d, Loc=(0x%x, 0x%x, 0x%x), shNetNum=%d, "
                 "tick=%d\n",
                 m_nNetNumber, hitPoint.GetUX(), hitPoint.GetUY(), hitPoint.GetUZ(), sl,
                 damage != nullptr ? damage[0] : 0, m_ptLoc.GetUX(), m_ptLoc.GetUY(), m_ptLoc.GetUZ(),
                 NetNumberOf(shooter), static_cast<int32_t>(CGame::GetGameTick()));
    // The immunity flags stop only hits that carry damage values. A hit with a null damage array
    // goes on to ApplyDamage.
    if (damage != nullptr && (m_flags & (FlagHitImmune9 | FlagHitImmune13)) != 0)
        return nullptr;
    // Keeps the unit alive through the script calls and the kill below.
    CRefPtr<CGeneric> self(this);
    CRefPtr<CGeneric> heldShooter(shooter);
    if (shooter != nullptr)
    {
        // Every known shooter raises the attack notice, but only one whose owner is not allied to
        // ours becomes the kept target.
        NotifyAttacked();
        if (!Allied(shooter->GetPlayer(), GetPlayer()))
            SetKeptTarget(shooter);
        OnAttacked(shooter);
    }
    else if (missile != nullptr && (missile->GetKind() == 7 || missile->GetKind() == 8))
        NotifyAttacked();
    int32_t adjusted[DamageKinds] = {};
    if (damage != nullptr)
    {
        // The unit's target class, forced into 0 to 3, picks which of the four percentage
        // modifiers applies to all damage kinds.
        const int32_t group = std::clamp(UnitTypeValue(FieldTargetClass, 0), 0, 3);
        for (int32_t i = 0; i < DamageKinds; ++i)
        {
            int64_t value = damage[i];
            // The modifier is a percentage added to the damage: 50 with a modifier of -20 becomes
            // 50 - 10 = 40, and with -100 it becomes 0. The 64-bit sum keeps large values from
            // overflowing before the limits below are applied.
            if (modifiers != nullptr)
                value += value * modifiers[group] / 100;
            adjusted[i] = value < 1 ? 0 : static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
        }
    }
    StartHPRegen();
    uint16_t armour[DamageKinds];
    for (int32_t i = 0; i < DamageKinds; ++i)
        armour[i] = static_cast<uint16_t>(GetResistance(i));
    return ApplyDamage(hitPoint, sl, damage != nullptr ? adjusted : nullptr, armour) != nullptr ? this : nullptr;
}

void CHarvester::OnLeftBuilding(CBuilding* building, int32_t how)
{
    CBuilder::OnLeftBuilding(building, how);
    // Only leaving in mode 2 from a real building continues here. The harvester then gets a
    // command with that building as its target, which goes through the normal command path instead
    // of setting the destination directly.
    if (how != 2 || building == nullptr || !IsA(building->GetClassId(), ClassIds::Building))
        return;
    auto* command = new CCommand(static_cast<uint16_t>(CommandInitHarvestDestination));
    command->SetTarget(building);
    SetCommand(command);
    command->Release();
}

// ---- Load, capacity and cargo ----

float CHarvester::GetEffectiveCapacity() const
{
    // The level bonus is a percentage on top of the type's capacity: 500 with a bonus of 10 gives
    // about 550.
    const int32_t capacity = UnitTypeValue(HarvesterTypeFields::Capacity, 0);
    const int32_t bonus = GetLevelBonus(CapacityBonusColumn);
    return (1.0f + static_cast<float>(bonus) * 0.01f) * static_cast<float>(capacity);
}

int32_t CHarvester::GetReducedHarvestDelay() const
{
    int32_t delay = UnitTypeValue(HarvesterTypeFields::HarvestDelay, 0);
    if ((GetEffectChannels() & SpeedChannels) != 0)
    {
        // The effect strength shortens the delay by a percentage: 40 with a strength of 25 gives
        // 40 - 10 = 30. A strength above 100 would make it negative, and the harvesting state
        // counts down only positive values and takes from the cell only at exactly 0, hence the
        // lower limit.
        const int32_t percent = GetEffectStrength(SpeedChannel);
        delay -= static_cast<int32_t>(static_cast<int64_t>(delay) * percent / 100);
        delay = std::max(delay, 0);
    }
    return delay;
}

int32_t CHarvester::IsFull() const
{
    // The load can lie above the capacity, because TakeFromCell adds the whole amount it gets. The
    // test is therefore not for equality.
    return GetEffectiveCapacity() <= m_fHM ? 1 : 0;
}

void CHarvester::SetLoad(float load)
{
    // The value is stored without being limited to the capacity. GetBarValue and the cargo frame
    // limit it for display only.
    m_fHM = load;
    UpdateCargoDisplay();
}

// Maps the load to a frame of the cargo item, from empty at frame 0 to full at the last one. With
// 11 frames, capacity 500 and load 250 the result is 10 / 500 * 250 = frame 5. It must be called
// after each change to the load, as nothing else here refreshes the frame.
void CHarvester::UpdateCargoDisplay()
{
    if (m_pCargoItem == nullptr)
        return;
    const CMeshInfo* mesh = m_pCargoItem->GetMainMesh();
    // Without a mesh or frames a count of 1 is used, which keeps the upper limit of the clamp
    // below at 0 instead of -1.
    const int32_t frames = mesh != nullptr && mesh->m_frameCounts[0] != 0 ? mesh->m_frameCounts[0] : 1;
    const float capacity = GetEffectiveCapacity();
    // A type without capacity shows the empty frame (and counts as full).
    int32_t frame = 0;
    if (capacity > 0.0f)
    {
        const float scaled = static_cast<float>(frames - 1) / capacity * m_fHM;
        // Compared as a float before the conversion, so an overfull load ends on the last frame
        // and a huge value is never cast to an integer.
        frame = scaled >= static_cast<float>(frames - 1) ? frames - 1 : static_cast<int32_t>(scaled);
    }
    frame = std::clamp(frame, 0, frames - 1);
    m_pCargoItem->SetAnimFrame(0, static_cast<uint16_t>(frame));
}

int32_t CHarvester::GetBarValue() const
{
    return static_cast<int32_t>(std::min(m_fHM, GetEffectiveCapacity()));
}

int32_t CHarvester::GetBarMax() const
{
    return static_cast<int32_t>(GetEffectiveCapacity());
}

void CHarvester::TakeLoad(float amount, CGeneric* refinery)
{
    (void)refinery;
    // No more than the present load can be taken, so the load does not drop below zero. A zero or
    // negative amount changes nothing.
    amount = std::min(amount, m_fHM);
    if (!(amount > 0.0f))
        return;
    m_fHM -= amount;
    UpdateCargoDisplay();
    m_fDelivered += amount;
    const auto step = static_cast<uint32_t>(UnitTypeValue(HarvesterTypeFields::ExperienceStep, 0));
    // Deliveries add up across calls, and reaching the type's step earns one experience point.
    // With a step of 500 and 480 already counted, delivering 50 gives 530, one point, and 30
    // carried over. A single call grants at most one point, however much was delivered.
    if (m_fDelivered >= static_cast<float>(step))
    {
        m_fDelivered -= static_cast<float>(step);
        AddExperience(1, ExperienceColumn);
    }
}

// ---- Animations and the cell ----

void CHarvester::StartAnimation(int32_t animation)
{
    // Shows the first frame and sets up the counters AdvanceAnimation uses. A range of 10 to 19
    // leaves 9 advances with step 1. When the end lies before the start the step is 0, so the
    // first frame is held for as many calls as the range is long.
    const int32_t start = GetAnimationStart(animation);
    const int32_t end = GetAnimationEnd(animation);
    if (start < GetFrameCount())
        SetAnimFrame(0, static_cast<uint16_t>(start));
    m_nAnimFrames = std::abs(end - start);
    m_nAnimStep = end >= start ? 1 : 0;
}

// Returns true while frames remain and false once they are used up, which is the states' cue to
// move on. A range of 10 to 13 gives three true answers and then false. The count falls even if
// the next frame does not exist in the mesh, so a state cannot get stuck on a short mesh.
bool CHarvester::AdvanceAnimation()
{
    if (m_nAnimFrames <= 0)
        return false;
    --m_nAnimFrames;
    const int32_t next = GetAnimFrame(0) + m_nAnimStep;
    if (next < GetFrameCount())
        SetAnimFrame(0, static_cast<uint16_t>(next));
    return true;
}

void CHarvester::StartRandomLoop()
{
    // The low bit of the random number chooses between AnimLoop and the animation right after it,
    // so those two must stay next to each other.
    const int32_t r = GameRand3(RandomTagLoop);
    StartAnimation(AnimLoop + (r & 1));
}

void CHarvester::ClearHarvestingVisual()
{
    if ((m_bStateFlags & HarvestingVisual) != 0)
        ClearStateFlags(HarvestingVisual);
}

void CHarvester::GoIdle()
{
    // Undoes the SetCellReleased(0) made when work began. Setting the idle state without it would
    // leave the cell flag as it was during work.
    SetCellReleased(1);
    SetState(StateIdle);
}

bool CHarvester::IsCellHarvestable(int32_t x, int32_t y) const
{
    return harvest::UsableAmount(x, y) != 0;
}

// Ends the current work in an orderly way without going idle itself: it picks a state that
// ExecSubSt still plays out, so the harvester becomes idle some calls later. States that are
// already ending, such as closing or debris, are left alone.
void CHarvester::WindDown()
{
    switch (m_nState)
    {
        case StateStarting:
        case StateHarvesting:
            StartAnimation(AnimEnd);
            SetStateQuiet(StateClosing);
            break;
        case StateClosingToUnload:
            // The closing animation is already running and is not restarted. Only what follows it
            // changes, from turning to the refinery to going idle.
            SetStateQuiet(StateClosing);
            break;
        case StateTurning:
        case StateTurningCancelled:
            // The turn is still completed; the changed state only keeps it from ending in docking.
            SetStateQuiet(StateTurningCancelled);
            break;
        case StateDocked:
            SetStateQuiet(StateCancelled);
            break;
        default:
            break;
    }
}

// Adds what the world gives for the harvest cell to the load and decides whether harvesting
// continues. The caller has already set m_nHarvestDelay to -1, and each path that leaves it so
// makes the harvester close after the present loop.
void CHarvester::TakeFromCell()
{
    const int32_t x = m_ptHarvestCell.x;
    const int32_t y = m_ptHarvestCell.y;
    CW* world = GetPlayer() != nullptr ? GetPlayer()->GetWorld() : nullptr;
    if (world == nullptr || !IsCellHarvestable(x, y))
        return;
    m_fHM += world->TakeResource(x, y);
    NetTraceLog4("CH::m_fHM: pos=(0x%x, 0x%x, 0x%x), (0x%x, 0x%x), %f, netNum=%d, tick=%d\n", m_ptLoc.GetUX(),
                 m_ptLoc.GetUY(), m_ptLoc.GetUZ(), x, y, static_cast<double>(m_fHM), GetNetNum(),
                 static_cast<int32_t>(CGame::GetGameTick()));
    UpdateCargoDisplay();
    // The delay is started again only while there is room and the cell still has something to
    // take, so a full harvester or an exhausted cell ends the work.
    if (GetEffectiveCapacity() > m_fHM && IsCellHarvestable(x, y))
        m_nHarvestDelay = GetReducedHarvestDelay();
}

// Checks the 2 by 2 block of cells that starts at the cell of the mesh's debris slot.
bool CHarvester::IsDebrisGroundFlat() const
{
    CShort3 offset;
    // Without a mesh or slot the unit's own position is used. ThrowDebris does the same, so the
    // ground tested is the ground the debris is set up at.
    if (m_pMesh == nullptr || m_pMesh->GetSlotPos(SlotDebris, m_dir.x, offset) == 0)
        offset = CShort3();
    const auto px = static_cast<uint16_t>(m_ptLoc.GetUX() + offset.x);
    const auto py = static_cast<uint16_t>(m_ptLoc.GetUY() + offset.y);
    const auto pz = static_cast<uint16_t>(m_ptLoc.GetUZ() + offset.z);
    int32_t lowest = 0x7FFFFFFF;
    int32_t highest = -0x7FFFFFFF;
    for (int32_t dy = 0; dy < 2; ++dy)
    {
        for (int32_t dx = 0; dx < 2; ++dx)
        {
            // A cell is 256 position units wide: a px of 0x0580 lies in cell 5, and the loop also
            // looks at cell 6.
            const int32_t cx = (px >> 8) + dx;
            const int32_t cy = (py >> 8) + dy;
            int32_t height = OtherLevelHeight;
            if ((pz >> 13) == 0 && IsCellInside(cx, cy))
            {
                const int32_t i = CellIndex(cx, cy);
                // The higher of the two layers counts as the ground at this cell.
                height = std::max<int32_t>(CellLayers().height[i], CellLayers().referenceHeight[i] & HeightMask);
            }
            lowest = std::min(lowest, height);
            highest = std::max(highest, height);
        }
    }
    return highest - lowest <= FlatGroundSpan;
}

void CHarvester::ThrowDebris()
{
    // A type value of -1, also the default, means this harvester throws no debris.
    const int32_t type = UnitTypeValue(HarvesterTypeFields::DebrisType, -1);
    if (type == -1)
        return;
    CGeneric* debris = CreateGameObject(type, GetPlayer(), 1, 0);
    if (debris == nullptr)
        return;
    if (CMapObject* map = debris->AsMapObject())
        map->SetPlayerMask(GetPlayerMask());
    CShort3 offset;
    if (m_pMesh == nullptr || m_pMesh->GetSlotPos(SlotDebris, m_dir.x, offset) == 0)
        offset = CShort3();
    CShort3 at;
    at.SetU(static_cast<uint16_t>(m_ptLoc.GetUX() + offset.x), static_cast<uint16_t>(m_ptLoc.GetUY() + offset.y),
            static_cast<uint16_t>(m_ptLoc.GetUZ() + offset.z));
    // Only an object of this class is given a position and heading here. The heading is the
    // harvester's own.
    if (auto* fragment = dynamic_cast<C40411*>(debris))
        fragment->Setup(at, CByte3(m_dir.x, 0, 0), 0);
    debris->Release();
}

// ---- The states ----

int32_t CHarvester::ExecSubSt()
{
    // The base class goes first, and a nonzero answer means it has used this step. A return of 1
    // from the states below says the same to the caller, 0 that the state is not one handled here.
    // The usual path is starting, harvesting, closing and idle, or closing to unload, turning and
    // docked.
    if (CBuilder::ExecSubSt() != 0)
        return 1;
    switch (m_nState)
    {
        case StateStarting:
            if (AdvanceAnimation())
                return 1;
            // The first delay is counted from the end of the opening animation, not from the
            // command.
            m_nHarvestDelay = GetReducedHarvestDelay();
            StartRandomLoop();
            SetState(StateHarvesting);
            return 1;
        case StateHarvesting:
            // A delay of 3 is counted down over three calls and the fourth takes from the cell.
            if (m_nHarvestDelay > 0)
                --m_nHarvestDelay;
            else if (m_nHarvestDelay == 0)
            {
                // Must be set before TakeFromCell, which may replace it with a new delay. What is
                // left of it afterwards tells whether to go on.
                m_nHarvestDelay = -1;
                TakeFromCell();
            }
            if (AdvanceAnimation())
                return 1;
            // Looked at only when the loop animation has run out, so the last loop is shown to its
            // end before closing begins.
            if (m_nHarvestDelay == -1)
            {
                StartAnimation(AnimEnd);
                SetState(StateClosing);
            }
            else
            {
                StartRandomLoop();
                SetState(StateHarvesting);
            }
            return 1;
        case StateClosing:
        case StateClosingToUnload:
            if (AdvanceAnimation())
                return 1;
            if (m_nState == StateClosing)
            {
                const int32_t tick = static_cast<int32_t>(CGame::GetGameTick());
                NetTraceLog4("CH::EA: pos=(0x%x, 0x%x, 0x%x), netNum=%d, tick=%d\n", m_ptLoc.GetUX(), m_ptLoc.GetUY(),
                             m_ptLoc.GetUZ(), GetNetNum(), tick);
                // The number is drawn on each finished closing, before the ground is looked at.
                // Only one remainder in ten leads to debris, and only on flat ground.
                const int32_t r = GameRand1(RandomTagDebris);
                if (r % 10 == 0 && IsDebrisGroundFlat())
                {
                    NetTraceLog4("CH::PSA: pos=(0x%x, 0x%x, 0x%x), netNum=%d, tick=%d\n", m_ptLoc.GetUX(),
                                 m_ptLoc.GetUY(), m_ptLoc.GetUZ(), GetNetNum(), tick);
                    StartAnimation(AnimDebris);
                    SetState(StateDebris);
                    return 1;
                }
                ClearStateFlags(HarvestingVisual);
                GoIdle();
                return 1;
            }
            ClearStateFlags(HarvestingVisual);
            // The destination may have been dropped while the closing animation ran, in which case
            // there is nothing to turn towards.
            if (m_pDestination != nullptr)
            {
                StartTurn(m_byDestHeading);
                SetState(StateTurning);
            }
            else
                GoIdle();
            return 1;
        case StateDebris:
            // Tested before the animation advances, so the debris appears together with the strike
            // frame and not one step later.
            if (GetAnimFrame(0) == GetStrikeFrame(AnimDebris))
                ThrowDebris();
            if (AdvanceAnimation())
                return 1;
            ClearStateFlags(HarvestingVisual);
            GoIdle();
            return 1;
        case StateTurning:
        case StateTurningCancelled:
            if (StepMovement() != 0)
                return 1;
            if (GetMovementKindNow() == MovementFlying)
                EndMovement();
            SetCellReleased(0);
            // A cancelled turn shares all the steps above and differs only here, where it ends
            // idle instead of docked.
            if (m_nState == StateTurning)
                SetState(StateDocked);
            else
                GoIdle();
            return 1;
        case StateDocked:
        {
            auto* refinery = dynamic_cast<CBuilding*>(m_pDestination);
            // The refinery can be gone or inactive by now, and the cast also yields null for a
            // null destination. It is checked on each docked step before it is used.
            if (refinery == nullptr || !IsAlive(refinery))
            {
                SetDestination(nullptr);
                GoIdle();
                return 1;
            }
            const int32_t answer = refinery->TakeHarvester(this);
            // Answer 3, or 0 with nothing left to unload, ends the docking. Answer 2 leaves the
            // state untouched, and the others, including 0 with load remaining, enter the docked
            // state again for another try.
            if (answer == 3 || (answer == 0 && !(m_fHM > 0.0f)))
                GoIdle();
            else if (answer != 2)
                SetState(StateDocked);
            return 1;
        }
        case StateCancelled:
            GoIdle();
            return 1;
        default:
            return 0;
    }
}

// ---- Commands ----

void CHarvester::FailCommand()
{
    // A range test, so it depends on the order of the state values. A harvester in the middle of
    // harvesting closes first, and in other states it goes idle at once.
    if (m_nState >= StateStarting && m_nState <= StateDebris)
    {
        StartAnimation(AnimEnd);
        SetCellReleased(0);
        SetStateQuiet(StateClosing);
    }
    else
    {
        SetCellReleased(1);
        SetStateQuiet(StateIdle);
    }
}

int32_t CHarvester::ExecuteCommand()
{
    CCommand* current = m_pCurCommand;
    if (current == nullptr)
        return CBuilder::ExecuteCommand();
    const int32_t number = current->m_nCom;
    // For other commands the harvester must finish its own work first. The command stays current
    // and 1 is returned while the work winds down. Once the state is no longer one of those
    // listed, a later call passes the command to the base class.
    if (number != CommandHarvest && number != CommandUnload)
    {
        switch (m_nState)
        {
            case StateStarting:
            case StateHarvesting:
            case StateClosingToUnload:
            case StateTurning:
            case StateTurningCancelled:
            case StateDocked:
                WindDown();
                return 1;
            case StateClosing:
            case StateDebris:
            case StateCancelled:
                return 1;
            default:
                return CBuilder::ExecuteCommand();
        }
    }
    // States outside the harvester's own range, such as those of the base class, are left for the
    // base class to deal with.
    if (m_nState != StateIdle && (m_nState < StateStarting || m_nState > StateCancelled))
        return CBuilder::ExecuteCommand();
    // Take the command over.
    PrepareCommand();
    // Our own reference keeps the command alive once it stops being the current one. It is given
    // back at the end of the method.
    current->AddRef();
    SetCurrentCommand(nullptr);
    current->SetTarget(nullptr);
    const bool free = IsBusy() == 0 && (m_dwMoveFlags & MoveNoWork) == 0;
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    if (number == CommandHarvest)
    {
        // Harvesting needs level 0, something to take in the cell the unit stands on, and room for
        // it. A full harvester fails the command.
        if (free && level == 0 && IsCellHarvestable(x, y) && m_fHM < GetEffectiveCapacity())
        {
            StartAnimation(AnimBegin);
            SetStateFlags(HarvestingVisual);
            SetCellReleased(0);
            // The cell is remembered in cell coordinates, and TakeFromCell works on this one and
            // not on the unit's position at that time.
            m_ptHarvestCell = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
            PlayVoice(VoiceStartHarvest);
            SetStateQuiet(StateStarting);
        }
        else
            FailCommand();
    }
    else
    {
        if (m_pDestination != nullptr && !IsAlive(m_pDestination))
            SetDestination(nullptr);
        // The harvester must already stand on the entrance cell, level included. This command does
        // not drive it there.
        const bool atEntrance = m_pDestination != nullptr && x == m_ptDestEntrance.GetCellX() &&
                                y == m_ptDestEntrance.GetCellY() && level == m_ptDestEntrance.GetLevel();
        if (free && atEntrance && m_fHM > 0.0f)
        {
            SetCellReleased(0);
            // While still harvesting it has to close first, and the turn then starts from
            // ExecSubSt. Otherwise it can turn right away.
            if (m_nState >= StateStarting && m_nState <= StateDebris)
            {
                StartAnimation(AnimEnd);
                SetStateQuiet(StateClosingToUnload);
            }
            else
            {
                StartTurn(m_byDestHeading);
                SetStateQuiet(StateTurning);
            }
        }
        else
            FailCommand();
    }
    current->Release();
    return 1;
}

void CHarvester::ResetActivity()
{
    CBuilder::ResetActivity();
    WindDown();
    SetDestination(nullptr);
}

int32_t CHarvester::InterruptForCommand(CCommand* command)
{
    // A held unit refuses the interruption, whatever its state.
    if ((m_dwMoveFlags & MoveHeld) != 0)
        return 0;
    // Unlike WindDown this skips the closing animation and goes idle at once, so the visual flag,
    // the cell and the frame have to be reset by hand. Turning is not covered here and goes to the
    // base class.
    if ((m_nState >= StateStarting && m_nState <= StateDebris) || m_nState == StateDocked ||
        m_nState == StateCancelled)
    {
        ClearHarvestingVisual();
        SetCellReleased(1);
        SetIdleFrame(1);
        SetStateQuiet(StateIdle);
        return 1;
    }
    return CBuilder::InterruptForCommand(command);
}

void CHarvester::StartHarvest()
{
    auto* command = new CCommand(static_cast<uint16_t>(CommandHarvest));
    // The command is made current and executed in the same call, so the state has already changed,
    // or the command has failed, when this returns.
    SetCurrentCommand(command);
    command->Release();
    ExecuteCommand();
}

void CHarvester::StartUnload()
{
    auto* command = new CCommand(static_cast<uint16_t>(CommandUnload));
    SetCurrentCommand(command);
    command->Release();
    ExecuteCommand();
}

int32_t CHarvester::IsHarvesting() const
{
    // Closing before an unload is not included: IsUnloading reports it, so the two never answer 1
    // together. The cancelled state is in neither.
    return m_nState == StateStarting || m_nState == StateHarvesting || m_nState == StateClosing ||
                   m_nState == StateDebris
               ? 1
               : 0;
}

int32_t CHarvester::IsUnloading() const
{
    return m_nState == StateClosingToUnload || m_nState == StateTurning || m_nState == StateTurningCancelled ||
                   m_nState == StateDocked
               ? 1
               : 0;
}

// ---- Destination and harvest point ----

int32_t CHarvester::SetHarvestDestination(CGeneric* object)
{
    // Null clears the destination and returns 0, the same answer as a rejected object. A rejected
    // object, however, leaves the old destination in place.
    if (object == nullptr)
    {
        SetDestination(nullptr);
        return 0;
    }
    if (object == m_pDestination)
        return 1;
    auto* building = IsA(object->GetClassId(), ClassIds::Building) ? dynamic_cast<CBuilding*>(object) : nullptr;
    // The refinery's owner must count the harvester's owner as an ally, not the other way round.
    if (building == nullptr || building->GetKind() != CBuilding::KindRefinery ||
        !Allied(building->GetPlayer(), GetPlayer()))
        return 0;
    SetDestination(building);
    uint8_t heading = 0;
    building->GetEntrance(m_ptDestEntrance, heading);
    const auto offset = static_cast<uint8_t>(UnitTypeValue(HarvesterTypeFields::UnloadHeadingOffset, 0));
    // Headings are bytes and wrap around: an entrance heading of 16 with an offset of 64 gives
    // 208.
    m_byDestHeading = static_cast<uint8_t>(heading - offset);
    // A turn or docking under way belongs to the previous refinery, so it is cancelled when the
    // destination changes.
    if (m_nState == StateTurning)
        SetStateQuiet(StateTurningCancelled);
    else if (m_nState == StateDocked)
    {
        StartAnimation(AnimEnd);
        SetStateQuiet(StateCancelled);
    }
    return 1;
}

CGeneric* CHarvester::GetHarvestDestination()
{
    // Asking for the destination also drops one that is no longer active, so the getter can change
    // the harvester and is not const.
    if (m_pDestination != nullptr && !IsAlive(m_pDestination))
        SetDestination(nullptr);
    return m_pDestination;
}

int32_t CHarvester::SetHarvestPoint(int32_t x, int32_t y, int32_t level)
{
    // A harvester without an owner or world is checked against the current world's bounds.
    CW* world = GetPlayer() != nullptr && GetPlayer()->GetWorld() != nullptr ? GetPlayer()->GetWorld()
                                                                             : CGame::GetCurrentWorld();
    // Coordinates are in cells. The right and bottom edges lie outside, so with right at 128 the
    // last valid x is 127. A point that fails leaves the previous one unchanged.
    if (world == nullptr || x < world->m_rect.left || x >= world->m_rect.right || y < world->m_rect.top ||
        y >= world->m_rect.bottom || level < 0 || level >= CCellLayers::Levels)
        return 0;
    m_ptHarvestPoint = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    return 1;
}

int32_t CHarvester::GetDestinationX() const
{
    // Without a destination the answer is 0, which can also be a real coordinate, so it does not
    // by itself show that a destination exists.
    return m_pDestination != nullptr ? m_ptDestEntrance.GetCellX() : 0;
}

int32_t CHarvester::GetDestinationY() const
{
    return m_pDestination != nullptr ? m_ptDestEntrance.GetCellY() : 0;
}

int32_t CHarvester::GetDestinationLevel() const
{
    return m_pDestination != nullptr ? m_ptDestEntrance.GetLevel() : 0;
}

void CHarvester::GetDestinationCell(CShort3& out) const
{
    // Converts the stored entrance position to cell coordinates. It does not look at the
    // destination, so the last stored entrance is returned even after the refinery was dropped.
    out = CShort3(static_cast<int16_t>(m_ptDestEntrance.GetCellX()), static_cast<int16_t>(m_ptDestEntrance.GetCellY()),
                  static_cast<int16_t>(m_ptDestEntrance.GetLevel()));
}

// ---- Searches ----

int32_t CHarvester::FindResourceAt(int32_t flags, int32_t x, int32_t y, int32_t level)
{
    NetTraceLog4("CH::FR: pos=(0x%x, 0x%x, 0x%x), netNum=%d, tick=%d\n", x, y, level, GetNetNum(),
                 static_cast<int32_t>(CGame::GetGameTick()));
    // Searched round another cell (its harvest point), the cell the harvester stands on is still one it may work.
    const CShort3 stands(static_cast<int16_t>(m_ptLoc.GetCellX()), static_cast<int16_t>(m_ptLoc.GetCellY()), 0);
    const CShort3* own = m_ptLoc.GetLevel() == 0 && IsPlaced() ? &stands : nullptr;
    CPlayer* owner = GetPlayer();
    // The nearby search goes first, and the wider one up to SearchRange runs only if it finds
    // nothing. Both write their result to the shared cell.
    if (harvest::FindHarvestCellNearby(flags, owner, m_pDestination, x, y, level, m_dir.x, g_foundCell, own) != 0 ||
        harvest::FindHarvestCell(flags, owner, m_pDestination, x, y, level, SearchRange, g_foundCell, own) != 0)
        return 1;
    // After a failed search the shared cell holds the starting cell, so the getters return that
    // and not the result of an earlier search. Only the return value tells the two cases apart.
    g_foundCell = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    return 0;
}

int32_t CHarvester::FindResource(int32_t flags)
{
    return FindResourceAt(flags, m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel());
}

int32_t CHarvester::GetFoundCellX()
{
    return g_foundCell.x;
}

int32_t CHarvester::GetFoundCellY()
{
    return g_foundCell.y;
}

int32_t CHarvester::GetFoundCellLevel()
{
    return g_foundCell.z;
}

void CHarvester::ResetFoundCell()
{
    g_foundCell = CShort3();
}

CGeneric* CHarvester::FindNearestRefinery()
{
    return FindNearestOwnBuilding(CBuilding::KindRefinery, 0);
}
