#pragma once

#include "core/CRefPtr.h"
#include "core/CShort3.h"
#include "objects/CPassive.h"
#include "world/snapshot/CObjectRefList.h"

#include <cstdint>
#include <vector>

class CMoveable;

// Special places of the map of one class, told apart by the kind in the record: tunnel entrances (8), linked in
// pairs between the surface and the tunnel level; regeneration areas (9), where units heal faster; conversion places
// (10), which turn a waiting unit into another type; and teleports (11), linked to a target teleport. Entrances and
// teleports take one unit at a time through their door and let it out at the far side's exit point. Other kinds
// behave as plain artefacts.
class C1040211 : public CArtefact
{
public:
    static constexpr int32_t TunnelKind = 8;
    static constexpr int32_t RegenerationKind = 9;
    static constexpr int32_t ConversionKind = 10;
    // The record kind of a teleport (the low nibble of the passive kind word).
    static constexpr int32_t TeleportKind = 11;
    // Record fields: the tunnel tile value (-1 no digging); the effect type (its name in field 51); whether the effect
    // sits at the unit's mesh point 71; the hit-point and magic regeneration bonuses; the target type of a conversion
    // (its name in 56), the accepted kinds mask, the delay and the minimum hit points in percent.
    static constexpr int32_t FieldTunnelTile = 50;
    static constexpr int32_t FieldEffectType = 52;
    static constexpr int32_t FieldEffectAtHook = 53;
    static constexpr int32_t FieldHPBonus = 54;
    static constexpr int32_t FieldMagicBonus = 55;
    static constexpr int32_t FieldTargetType = 57;
    static constexpr int32_t FieldAcceptedKinds = 58;
    static constexpr int32_t FieldConversionDelay = 59;
    static constexpr int32_t FieldMinimumHitPoints = 60;
    // Mesh points: the entry and exit of a passage, the extra cells of an area (0 to 7) and the units' effect point.
    static constexpr int32_t SlotEntry = 72;
    static constexpr int32_t SlotExit = 73;
    static constexpr int32_t ExtraCellSlots = 8;
    static constexpr int32_t UnitEffectSlot = 71;
    // The tunnel tile that digging leaves alone.
    static constexpr uint8_t KeptTunnelTile = 65;
    // Passage states; 8 is a conversion place at work.
    enum : int32_t
    {
        StateIdle = 0,
        StateOpening = 1,
        StateWalkingIn = 2,
        StateInside = 3,
        StateLetOut = 4,
        StateLeaving = 5,
        StateClosing = 6,
        StateReserved = 7,
        StateConverting = 8,
    };
    // Area scans come every this many ticks (the countdown runs from ScanReload to -1).
    static constexpr int32_t ScanReload = 5;
    // Ticks a cleared exit waits on a reserved or standing cell, and before the whole 5 x 5 square is asked.
    static constexpr int32_t ExitPatience = 10;
    static constexpr int32_t ExitSquarePatience = 40;
    // Trace ids of the effects.
    static constexpr int32_t EntryEffectTraceId = 761;
    static constexpr int32_t ExitEffectTraceId = 1269;
    static constexpr int32_t RegenerationEffectTraceId = 1489;
    static constexpr int32_t ConversionEffectTraceId = 1768;

    ~C1040211() override;
    uint32_t GetClassId() const override;
    // The artefact part, then state, link, reservation, passenger, enter flag, destination cell, ticks, area, extra
    // cells, units, effects, converting unit, countdown and conversion effect. A state outside 0..8 or an array
    // count beyond the bytes left fails the load (state 2).
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // Placement; a tunnel entrance makes or adopts its twin and digs the tunnel, an area marks its cells, a teleport
    // joins its world's list.
    int32_t CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                      int32_t registerFlag) override;
    // Drops every link, unit and effect (two entrances or teleports may hold each other).
    void ReleaseHeld(int32_t mode) override;
    void OnWorldRemoved(CW* world) override;
    int32_t UnregisterNet(int32_t mode) override;
    int32_t ReRegisterNet() override;
    // After a load: the grid change again, lost entries dropped, effects that no longer match their units dropped.
    void AfterLoad() override;
    int32_t Step(int32_t unused) override;
    // A unit inside is brought out and killed; an entrance's twin goes with it.
    int32_t Destroy(int32_t overkill) override;
    void ApplyToGrid(int32_t mode, int32_t x, int32_t y, int32_t level, int32_t direction) override;
    int32_t RemoveMapSign(uint16_t playerMask) override;

    // Passage answers for routes and units.
    CMapObject* GetLinkedObject() override { return m_pLinked; }
    void GetLinkingObjects(CRefArray& list) override;
    void GetAimPoint(CShort3& position, CByte3& direction) override { GetEntryPoint(position, direction); }
    void GetExitPoint(CShort3& position, CByte3& direction) override;
    int32_t GetGuideDirection(CGeneric* unit) override;
    // The passenger was removed from the map before its passage was over.
    void OnGuidedUnitLeaves(CGeneric* unit) override { CancelPassage(unit); }

    void GetEntryPoint(CShort3& position, CByte3& direction);
    // 1 take the unit now, -1 wait, 0 refused (code 0x80000000 for good, -1 try again later).
    int32_t RequestEntry(CGeneric* unit, int32_t& code);
    void OnPassengerAtEntry(CGeneric* unit);
    int32_t OnPassengerAtExit(CGeneric* unit);
    void CancelPassage(CGeneric* unit);
    // The far end takes the unit in.
    void Receive(CGeneric* unit, int32_t wantsIn);
    int32_t IsUsable() const { return IsTeleport() && m_pLinked == nullptr ? 0 : 1; }

    // A teleport's target: another teleport (counted), or null to remove it. Anything but a teleport, or the present
    // target again, changes nothing. The passage bit of the entry cell follows the target.
    void SetContent(CMapObject* target);
    CMapObject* GetContent() const { return m_pLinked; }
    // Drops the target when it is that teleport.
    void DropTarget(C1040211* teleport);
    bool IsTeleport() const { return GetKind() == TeleportKind; }
    bool IsTunnel() const { return GetKind() == TunnelKind; }
    bool IsTransport() const { return IsTunnel() || IsTeleport(); }
    bool IsArea() const { return GetKind() == RegenerationKind || GetKind() == ConversionKind; }

    // Areas: marks (1) or clears (0) the area bits; whether a cell belongs; the first cell a command aims at.
    void MarkArea(int32_t set);
    int32_t IsInArea(int32_t x, int32_t y, int32_t level) const;
    void GetFirstFreeCell(CShort3& out) const;

    // The type id of a tunnel entrance's twin: record 1 of the category for the tunnel side, 0 for the surface.
    static int32_t MakeTwinTypeId(int32_t typeId, int32_t upper)
    {
        return static_cast<int32_t>((static_cast<uint32_t>(typeId) & 0xFFFF0000u) | (upper != 0 ? 1u : 0u));
    }
    // A direction rounded to a multiple of 32: low five bits 15 and up round up.
    static uint8_t RoundToEighth(int32_t direction);

    int32_t GetState() const { return m_nState; }
    int32_t IsReserving() const { return m_bReserved; }
    CGeneric* GetPassenger() const { return m_pPassenger.Get(); }
    int32_t GetWantsIn() const { return m_bWantsIn; }
    const CShort3& GetDestCell() const { return m_destCell; }
    int32_t GetTicks() const { return m_nTicks; }
    const int32_t* GetArea() const { return m_area; }
    const std::vector<CShort3>& GetExtraCells() const { return m_extraCells; }
    int32_t GetUnitCount() const { return m_units.GetSize(); }
    CGeneric* GetUnit(int32_t index) const;
    int32_t GetEffectCount() const { return m_effects.GetSize(); }
    CGeneric* GetEffect(int32_t index) const;
    CGeneric* GetConverting() const { return m_pConverting.Get(); }
    int32_t GetCountdown() const { return m_nCountdown; }
    CGeneric* GetConvertEffect() const { return m_pConvertEffect.Get(); }

private:
    int32_t TypeField(int32_t field, int32_t fallback) const;
    bool DoorAnimates() const;
    uint16_t LastFrame(int32_t part) const;
    void PointAtSlot(int32_t slot, CShort3& position, CByte3& direction);
    void FindDestCell();
    void FootprintRectAt(CInt4& rect, int32_t x, int32_t y, int32_t direction) const;
    void DigTunnel(int32_t x, int32_t y, int32_t direction);
    void Reserve();
    void StepTransport();
    void StepDoorOpening();
    void ClearExit();
    void AskToStepAside(CGeneric* unit);
    void MakePassageEffect(int32_t traceId, int32_t typeId);
    void LinkPassageWay();
    void StepAreaScan();
    void DropUnitsThatLeft();
    void EnterArea(CGeneric* unit);
    void LeaveArea(int32_t index);
    bool NeedsEffect(CGeneric* unit) const;
    void StepRegeneration();
    void StepConversion();
    void EndConversion();
    void RefreshPassageMarks();
    void SetPassageBit(bool on);
    void DropEffects();

    int32_t m_nState = 0;
    CMapObject* m_pLinked = nullptr;
    int32_t m_bReserved = 0;
    CRefPtr<CGeneric> m_pPassenger;
    int32_t m_bWantsIn = 0;
    CShort3 m_destCell;
    int32_t m_nTicks = 0;
    int32_t m_area[4] = {};
    std::vector<CShort3> m_extraCells;
    CObjectRefList m_units;
    CObjectRefList m_effects;
    CRefPtr<CGeneric> m_pConverting;
    int32_t m_nCountdown = 0;
    CRefPtr<CGeneric> m_pConvertEffect;
    bool m_bListed = false;
};
