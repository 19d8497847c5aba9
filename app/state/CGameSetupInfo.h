#pragma once

#include "core/CGuid.h"
#include "core/CWStr.h"
#include "objects/CRPGCharacterData.h"

#include <cstdint>
#include <vector>

class CScriptInstance;

// What the front end and the network set-up hand to a game start: one word per player slot, the slots' characters,
// computer scripts and names, the game type's script, the start flags, the mission and the parameter databases.
struct CGameSetupInfo
{
    static constexpr int32_t Slots = 16;
    // Slot word: bits 0-4 the kind, bit 5 this machine's human, bits 8-15 the race index.
    static constexpr uint32_t KindMask = 0x1F;
    static constexpr uint32_t KindClosed = 0x11;
    static constexpr uint32_t KindComputer = 0x10;
    static constexpr uint32_t KindHuman = 0x01;
    static constexpr uint32_t LocalHuman = 0x20;
    // Start flags.
    static constexpr uint32_t FlagOpenForJoining = 1u << 26;
    static constexpr uint32_t FlagCommand10 = 1u << 27;
    static constexpr uint32_t FlagCommand8 = 1u << 28;
    static constexpr uint32_t FlagRandomPositions = 1u << 29;
    static constexpr uint32_t FlagCommand9 = 1u << 30;
    static constexpr uint32_t FlagNetwork = 1u << 31;

    CGameSetupInfo()
    {
        for (uint32_t& slot : slots)
            slot = KindClosed;
    }

    static uint32_t Kind(uint32_t slot) { return slot & KindMask; }
    static bool IsClosed(uint32_t slot) { return Kind(slot) == KindClosed; }
    static int32_t Race(uint32_t slot) { return static_cast<int32_t>((slot >> 8) & 0xFF); }

    uint32_t slots[Slots];
    CRPGCharacterData characters[Slots];
    // Start-position numbers of role-playing slots, beside their characters.
    int32_t characterPositions[Slots] = {};
    // Computer players' script instances: a game that starts owns them all; a start that fails leaves them to its
    // caller.
    CScriptInstance* slotScripts[Slots] = {};
    CWStr names[Slots];
    // Handed to the world the start loads, which owns it from then on.
    CScriptInstance* gameTypeScript = nullptr;
    uint32_t startFlags = 0;
    CGuid mission;
    std::vector<CGuid> parameterFiles;
    std::vector<CGuid> rpgLevels;
    std::vector<int32_t> nextLevelOrder;
};
