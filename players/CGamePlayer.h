#pragma once

#include "core/CGuid.h"
#include "core/CLinkObject.h"
#include "core/CWStr.h"
#include "objects/CResearchStore.h"

#include <cstdint>

class CPlayer;
class CW;

// A game's player (one per player number 0 to 15), with one CPlayer in each world of the game. The game module
// keeps them in its players table.
class CGamePlayer : public CLinkObject
{
public:
    static constexpr int32_t MaxWorlds = 4;
    enum : int32_t
    {
        ControlHuman = 1,
        ControlComputer = 2,
    };

    CGamePlayer() = default;
    ~CGamePlayer() override;
    CGamePlayer(const CGamePlayer&) = delete;
    CGamePlayer& operator=(const CGamePlayer&) = delete;

    uint32_t GetClassId() const override;

    // Stores the IFF word (one bit, 1 << player number) and the set-up values, names the player (null: the current
    // profile's name for the human player of this machine, else empty) and makes its CPlayer in every world of the
    // game. 0, with nothing made, for an IFF word that names no single player.
    virtual int32_t Init(uint32_t iff, int32_t position, int32_t race, int32_t control, int32_t input, int32_t keep,
                         const char16_t* name);
    // Per tick: the players execute their queued commands.
    virtual void TickStep(uint32_t worldStepFlags);
    // A world entered slot `slot` of the game: the player's CPlayer there.
    void WorldAdded(CW* world, int32_t slot);
    // A world is going: the player's CPlayer there goes.
    virtual void WorldRemoved(CW* world, int32_t flag);
    // Before the player is deleted (its CPlayers go).
    void Shutdown();
    // A set-up slot's computer script goes to the control of the player's CPlayer in world 0 (none: nothing).
    void AttachSlotScript(void* script);
    // The computer control of the player's CPlayer in world 0 stops acting.
    void SwitchOffComputerControl();

    // Completes a research entry for the side (traced with the player and tick) and tells its players.
    void AddResearch(int32_t researchId);
    // The research state of another game player of the same race becomes this one's; answers the other's race.
    int32_t CopyResearchFrom(const CGamePlayer& other);
    CResearchStore& GetResearchStore() { return m_research; }
    const CResearchStore& GetResearchStore() const { return m_research; }

    // The player in world slot 0..3, or null.
    CPlayer* GetPlayer(int32_t worldIndex) const;
    // Every block of the world (with a margin) becomes seen by this player on the level.
    void MarkWorldArea(CW* world, int32_t level);
    // True when the player has a CPlayer in a world other than this one.
    bool HasPlayerOutside(const CW* world) const;

    uint16_t m_iff = 0;
    // The player's allies and itself.
    uint16_t m_alliance = 0;
    int32_t m_number = -1;
    int32_t m_control = ControlHuman;
    // The position number, also the colour number.
    int32_t m_position = 0;
    int32_t m_race = 0;
    // 1 while the player takes this machine's input.
    int32_t m_input = 0;
    // Not 0: the player stays when its last world goes in campaigns and RPG games.
    int32_t m_keep = 0;
    // 0: the objects of the player speak no voices.
    int32_t m_voicesEnabled = 1;
    CWStr m_name;
    int32_t m_characterType = -1;
    CWStr m_characterName;
    CGuid m_characterId;
    // The players this one fights (bit n = player n): every other player until alliances are made.
    uint16_t m_enemyMask = 0xFFFF;

private:
    CPlayer* m_players[MaxWorlds] = {};
    CResearchStore m_research;
};
