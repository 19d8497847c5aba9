/*
 * Starts a role-playing mission in a fixed order: build the set-up, pick a character type, seed,
 * start the game, then bind the character to a unit of the mission. The steps up to the start
 * return 0 on failure; once the game runs the answer is 1, even when no unit matches.
 */
#include "app/state/QuestStart.h"

#include "app/state/CGame.h"
#include "app/state/CGameSetupInfo.h"
#include "core/GameRandom.h"
#include "core/NewGuid.h"
#include "core/TraceLog.h"
#include "objects/CRPGCharacterData.h"
#include "objects/ClassIds.h"
#include "objects/units/CRPGUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerQueueTables.h"

int32_t StartQuest(const char* name, const uint32_t* seed)
{
    CGameSetupInfo setup;
    if (!BuildMissionSetup(name, 0, setup))
        return 0;
    CIntArray types;
    ListRPGCharacterTypes(types);
    if (types.GetSize() == 0)
    {
        TraceLog("Game.StartQuest: no unit type may be a player's character\n");
        return 0;
    }
    // Seeded before the character is made and the game starts, so that both draw from the
    // repeatable streams.
    if (seed != nullptr)
    {
        SeedGameRandom(*seed);
        SeedNewGuid(*seed);
    }
    setup.characters[0].InitFromType(types[0]);
    if (CGame::StartRPGGame(setup) == 0)
    {
        TraceLog("Game.StartQuest: the mission \"%s\" does not start\n", name);
        return 0;
    }
    CGamePlayer* side = CGame::GetPlayer(0);
    CPlayer* player = side != nullptr ? side->GetPlayer(0) : nullptr;
    if (player == nullptr || *player->GetUnits() == nullptr)
        return 1;
    for (CGeneric* unit : **player->GetUnits())
    {
        auto* character = dynamic_cast<CRPGUnit*>(unit);
        // The cast gives null for units of other classes; the loop ends at the first match, so at
        // most one unit becomes the character.
        if (character == nullptr || character->GetTypeId() != side->m_rpgData.m_typeId)
            continue;
        character->SetPlayerCharacter(1);
        character->InitRPGCharacter(side->m_rpgData);
        break;
    }
    return 1;
}
