#pragma once

#include "core/CLinkObject.h"
#include "core/CShort3.h"
#include "core/CWStr.h"
#include "objects/CRPGCharacterData.h"
#include "players/GamePlayerStores.h"
#include "players/PlayerObjectList.h"
#include "objects/CResearchStore.h"
#include "script/runtime/CGuestWideText.h"

#include <cstdint>

class CGamePlayerRef;
class CGuestMemory;
class CGeneric;
class CPlayer;
class CScriptInstance;
class CW;

// One side of a game (player number 0 to 15) for the whole game: name, race, colour, relations to the other sides,
// its part of the discovery grid, research updates, campaign unit buffers, its RPG character, script values and the
// last alert markers. It owns one CPlayer in each world it plays in; the game module keeps the sides in its players
// table.
class CGamePlayer : public CLinkObject
{
public:
    static constexpr int32_t MaxWorlds = 4;
    static constexpr int32_t Markers = 3;
    static constexpr int32_t Sides = 16;
    // Side 13 is neutral towards everybody and everybody towards it.
    static constexpr uint16_t NeutralSideBit = 0x2000;
    // Script values and units are kept by index below this.
    static constexpr int32_t MaxScriptIndex = 65536;
    // Markers live this many seconds.
    static constexpr uint32_t MarkerSeconds = 30;
    enum : int32_t
    {
        ControlHuman = 1,
        ControlComputer = 2,
    };

    struct SMarker
    {
        CShort3 position{0, 0, -1};
        CGeneric* object = nullptr;
        int32_t countdown = 0;
    };

    CGamePlayer();
    ~CGamePlayer() override;
    CGamePlayer(const CGamePlayer&) = delete;
    CGamePlayer& operator=(const CGamePlayer&) = delete;

    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    // Stores the IFF word (one bit, 1 << player number) and the set-up values, names the side (null: the current
    // profile's name for a human side, else empty), sets the default relations, covers the whole discovery grid for
    // the side and makes its CPlayer in every world the world rule allows. 0, with nothing made, for an IFF word
    // that names no single player.
    virtual int32_t Init(uint32_t iff, int32_t sideColor, int32_t race, int32_t control, int32_t input,
                         int32_t allWorlds, const char16_t* name);
    // Per tick: the side's players execute their queued commands, dead script units and spent markers go, spy
    // timers count down.
    virtual void TickStep(uint32_t worldStepFlags);
    // A world entered slot `slot` of the game: the side covers it and gets its CPlayer there when the world rule
    // allows; answers what the CPlayer's binding answers, 0 when refused.
    int32_t WorldAdded(CW* world, int32_t slot);
    // A world is going: alliances end with it (outside RPG games and talk scenes), the side's CPlayer there goes.
    virtual void WorldRemoved(CW* world, int32_t keep);
    // Empties the object lists of the side's CPlayer in that world slot.
    virtual void ClearPlayer(int32_t slot);
    // Before the side is deleted (its CPlayers go).
    void Shutdown();
    // A set-up slot's computer script goes to the control of the side's CPlayer in world 0, which then owns it.
    // False when the side has no such control: the script stays the caller's.
    bool AttachSlotScript(CScriptInstance* script);
    // The computer control of the side's CPlayer in world 0 stops acting.
    void SwitchOffComputerControl();

    // Completes a research entry for the side (traced with the player and tick) and tells its players.
    void AddResearch(int32_t researchId);
    // The research state of another game player of the same race becomes this one's; answers the other's race.
    int32_t CopyResearchFrom(const CGamePlayer& other);
    // Every unit of the side, and every tower unit of its buildings that is its own, takes the new version.
    void NotifyUpdate(int32_t updateId);
    // The side's updates running in the worlds whose slot bit is clear are cancelled with refund.
    void CancelProductionsOutsideWorlds(uint32_t worldMask);
    CResearchStore& GetResearchStore() { return m_research; }
    const CResearchStore& GetResearchStore() const { return m_research; }

    // Campaign buffers of saved units, numbered by the scripts. Saving takes the live units of the side's player
    // (of a type, unless the type is -1); without append the buffer is emptied first, with remove the saved units
    // leave the map. The answer is the buffer's record count with append, else the number saved. Buffers and their
    // records stop at MaxSavedUnits each (a trace line says what was refused), so a save always loads again.
    static constexpr int32_t MaxSavedUnits = 4096;
    int32_t SaveUnits(CPlayer* player, int32_t buffer, int32_t append, int32_t typeId, int32_t remove);
    // Only units on the level within the octagonal cell radius of (x, y); an x of -1 takes every unit.
    int32_t SaveUnitsFromArea(CPlayer* player, int32_t buffer, int32_t append, int32_t x, int32_t y, int32_t level,
                              int32_t radius, int32_t typeId, int32_t remove);
    // Only units on the level in the box of the two corners (inclusive, any order); a smaller x of -1 takes all.
    int32_t SaveUnitsFromArea(CPlayer* player, int32_t buffer, int32_t append, int32_t x1, int32_t y1, int32_t x2,
                              int32_t y2, int32_t level, int32_t typeId, int32_t remove);
    // One live moving unit; answers its record's index (0 when nothing was saved).
    int32_t SaveUnit(CPlayer* player, int32_t buffer, int32_t append, CGeneric* unit, int32_t remove);
    // Records in the buffer (of a type unless -1); 0 for an unknown buffer.
    int32_t GetSavedUnitsCount(int32_t buffer, int32_t typeId = -1) const;
    // Creates the buffer's records (of a type unless -1, after skipping skip of them, the next count; -1 all) for
    // the player at the free cells nearest (x, y) on the level; a record whose unit finds no place uses its turn all
    // the same. Records stay. Answers the number made.
    int32_t RestoreUnitsAt(CPlayer* player, int32_t buffer, int32_t x, int32_t y, int32_t level, int32_t assignGroups);
    int32_t RestoreUnitsAt(CPlayer* player, int32_t buffer, int32_t x, int32_t y, int32_t level, int32_t typeId,
                           int32_t skip, int32_t count, int32_t assignGroups);
    // The same, answering the first unit made (null when none); the unit is the world's, the caller gets no
    // reference.
    CGeneric* RestoreUnitAt(CPlayer* player, int32_t buffer, int32_t x, int32_t y, int32_t level,
                            int32_t assignGroups);
    CGeneric* RestoreUnitAt(CPlayer* player, int32_t buffer, int32_t x, int32_t y, int32_t level, int32_t typeId,
                            int32_t skip, int32_t count, int32_t assignGroups);
    void ResetSavedUnits(int32_t buffer);
    // Copies src's records to the end of dst (made when missing); dst's count, 0 when neither exists.
    int32_t AppendSavedUnitsBuffer(int32_t dst, int32_t src);
    // Moves count records of src (of a type unless -1, after skipping skip of them; -1 all) to dst, which is emptied
    // first without append; dst's count.
    int32_t MoveSavedUnitsBuffer(int32_t dst, int32_t src, int32_t append, int32_t typeId, int32_t skip,
                                 int32_t count);
    // Orders the records: bit 0 hit points, bit 1 hit points in percent, bit 2 experience breaks ties (alone:
    // experience), bit 3 descending; none of bits 0..2 means bit 0.
    void SortSavedUnitsBuffer(int32_t buffer, int32_t flags);
    // The buffer of that id, or null.
    SSavedUnitsBuffer* FindSavedUnitsBuffer(int32_t buffer);
    const SSavedUnitsBuffer* FindSavedUnitsBuffer(int32_t buffer) const;

    // The player in world slot 0..3, or null.
    CPlayer* GetPlayer(int32_t worldIndex) const;
    // True when the side has a CPlayer in a world other than this one.
    bool HasPlayerOutside(const CW* world) const;
    CGamePlayerRef* GetScriptHandle() const { return m_pScriptHandle; }

    // Relations: each takes the mask's sides into one relation and out of the two others (nothing when the mask holds
    // the side itself); the CPlayers get the new alliance mask.
    void MakeAlly(uint16_t mask);
    void MakeNeutral(uint16_t mask);
    void MakeEnemy(uint16_t mask);
    // Declarations, offers, answers and observers between sides `from` and `to` (player numbers; a number without a
    // side does nothing); the human player's controller is told.
    void DeclareEnemy(int32_t from, int32_t to);
    void DeclareNeutral(int32_t from, int32_t to);
    void OfferAlliance(int32_t from, int32_t to);
    void AnswerAllianceOffer(int32_t from, int32_t to, int32_t accept);
    void BecomeObserver(int32_t number);
    // Level editor: the mask's sides and this one become allies of each other (nothing when it holds this side).
    void SetAllianceMask(uint16_t mask);
    // Marks (on) or clears the pending offer of side `from`; the queue keeps the offers in order of arrival.
    void SetOfferReceived(int32_t from, int32_t on);
    // The oldest pending offer's side, -1 when none.
    int32_t GetFirstOffer() const;
    // This side's alliance spies on side `target` for `ticks` ticks (0: until switched off), or stops; answers the
    // target, null when it does not exist.
    CGamePlayer* SpyPlayer(int32_t target, int32_t on, int32_t ticks);
    // The side discovers a block for its alliance and its spies; 0 when they had all discovered it.
    int32_t DiscoverBlock(int32_t bx, int32_t by, int32_t level);

    // Discovery: the side's bit set over the world's blocks (no world: the whole grid), and its part of the grid as
    // 1,024 bytes of bits in grid order.
    void CoverWorldArea(const CW* world);
    // Every block of the world (with a margin) becomes seen by this side on the level.
    void MarkWorldArea(CW* world, int32_t level);
    void SaveDiscoveryPlane(CStream& stream) const;
    void LoadDiscoveryPlane(CStream& stream);

    // A new name also renews the copy scripts read.
    void SetName(const CWStr& name)
    {
        m_name = name;
        m_guestName.Renew();
    }
    const CWStr& GetNameText() const { return m_name; }
    // The name as wide text in the caller's guest memory, owned by the side: the same address until the name
    // changes; 0 without memory or room.
    uint32_t GetGuestName(CGuestMemory* memory) { return m_guestName.Answer(memory, m_name); }
    // Ignored outside 0..15.
    void SetSideColor(int32_t color);
    // A side without a name is called by the translation of "translatePlayerName" and its race's record name.
    static void SetDefaultPlayerName(CWStr& name, int32_t race);

    // The newest marker keeps a repeated position; otherwise the oldest is overwritten and lives 30 seconds.
    void AddMarker(const CShort3& position, CGeneric* object);
    const SMarker& GetMarker(int32_t index) const { return m_markers[index]; }
    int32_t GetMarkerNext() const { return m_markerNext; }

    // Script values and units by index (0 .. 65,535; others are refused with a trace line). A unit is kept while it
    // lives, or after its death when keep is set.
    void SetScriptData(int32_t index, int32_t value);
    int32_t GetScriptData(int32_t index) const;
    void SetScriptUnit(int32_t index, CGeneric* unit, int32_t keep);
    CGeneric* GetScriptUnit(int32_t index);

    uint16_t m_iff = 1;
    int32_t m_number = 0;
    int32_t m_control = ControlComputer;
    int32_t m_position = 0; // the side colour
    int32_t m_race = 0;
    // 1 for the side played on this machine.
    int32_t m_input = 0;
    // Not 0: the side gets a CPlayer in every world of a campaign and stays when its last world goes.
    int32_t m_keep = 0;
    // 0: the objects of the player speak no voices.
    int32_t m_voicesEnabled = 1;
    CWStr m_name;
    uint8_t m_banner[16] = {};
    uint16_t m_allies = 0;
    uint16_t m_spies = 0;
    uint16_t m_notSpies = 0xFFFF;
    // The side's allies and itself.
    uint16_t m_alliance = 1;
    uint16_t m_notAlliance = 0xFFFE;
    uint16_t m_neutral = NeutralSideBit;
    uint16_t m_enemy = static_cast<uint16_t>(~(1 | NeutralSideBit));
    int32_t m_refreshPending = 1;
    uint16_t m_offersMade = 0;
    uint16_t m_offersAsked = 0;
    uint16_t m_offersReceived = 0;
    TPlayerTable<int32_t, CInt32Rule<int32_t>> m_aOfferQueue;
    int32_t m_mayGiveUnits = 1;
    int32_t m_mayGiveMoney = 1;
    int32_t m_spyTimers[Sides] = {};
    CSavedUnitsBuffers m_aSavedUnits;
    CRPGCharacterData m_rpgData;
    CUpdateStore m_aUpdates;
    CUpdateStore m_aDisabledUpdates;
    int32_t m_observer = 0;

private:
    // Saving one unit into a buffer (made when missing); the record's index, -1 when refused.
    int32_t SaveOneUnit(CGeneric* unit, int32_t buffer, int32_t remove);
    // Saving the units the filter takes; see SaveUnits.
    template <class Filter>
    int32_t SaveUnitsWhere(CPlayer* player, int32_t buffer, int32_t append, int32_t typeId, int32_t remove,
                           Filter&& filter);
    // Restoring: the units made, the first in first when asked.
    int32_t RestoreUnits(CPlayer* player, int32_t buffer, int32_t x, int32_t y, int32_t level, int32_t typeId,
                         int32_t skip, int32_t count, int32_t assignGroups, CGeneric** first);
    // A new buffer at the end of the table; null when the table is full.
    SSavedUnitsBuffer* AddSavedUnitsBuffer(int32_t buffer);

    // The default relations of the side's IFF word.
    void ResetRelations();
    void RelationsChanged();
    // Whether the side plays in the world of that slot (campaign levels use the level's player slots).
    bool WorldRuleAllows(const CW* world) const;
    void ClearMarker(SMarker& marker);
    void StepScriptUnits();
    void StepMarkers();
    void StepSpyTimers();
    void Declare(int32_t from, int32_t to, bool enemy);
    // An observer takes the blocks of world 0 that any of its allies discovered.
    void ShareAlliesDiscovery();

    CPlayer* m_players[MaxWorlds] = {};
    CGamePlayerRef* m_pScriptHandle = nullptr;
    SMarker m_markers[Markers];
    int32_t m_markerNext = 0;
    TPlayerTable<int32_t, CInt32Rule<int32_t>> m_aScriptData;
    TPlayerObjectList<CGeneric> m_aScriptUnits;
    TPlayerTable<int32_t, CInt32Rule<int32_t>> m_aScriptUnitKeep;
    CResearchStore m_research;
    CGuestWideText m_guestName;
};
