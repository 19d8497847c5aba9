#pragma once

#include "core/CWStr.h"

#include <cstdint>

class CStream;

// What one side did in one world: money earned and spent, objects built, gained and lost, enemies destroyed per
// side, and who the side is (for the statistics screen and for the game's kept records of finished sides). The
// operations that earn, spend, create and destroy update the fields in place; scripts read them by statistic type.
class CPlayerStatistics
{
public:
    static constexpr int32_t Sides = 16;
    static constexpr int32_t Levels = 13;

    // Statistic types of GetValue and GetArrayValue.
    enum Type : int32_t
    {
        TypeMoneyEarned = 0, // types 0..7 read the money fields as whole numbers
        TypeBuildingsBuilt = 8,
        TypeBuildingsLost = 9,
        TypeUnitsCreated = 10,
        TypeUnitsGainedByCreation = 11,
        TypeUnitsReceived = 12,
        TypeUnitsLostByDeath = 13,
        TypeUnitsLostByRemoval = 14,
        TypeUnitsGivenAway = 15,
        TypeUnitsLostOtherwise = 16,
        TypeBuildingsDestroyed = 17, // per owner side, through GetArrayValue
        TypeUnitsDestroyed = 18,     // per owner side, through GetArrayValue
        TypeUnitsByLevel = 19,       // per experience level, through GetArrayValue
        TypeScore = 20,
        TypeBuildingsDestroyedTotal = 21,
        TypeUnitsDestroyedTotal = 22,
    };

    // Clears the counters, the name, the local-side flag and the banner; the other identity fields stay.
    void Init();

    // The value of a statistic type; 0 for the array types and for unknown types.
    int32_t GetValue(int32_t type) const;
    // An element of an array type; 0 for other types and for indices outside the array.
    int32_t GetArrayValue(int32_t type, int32_t index) const;

    // The saved form: money (10 floats), counters (12 words), the three arrays, score and totals, the name (count
    // and UTF-16 units), the identity words, the 16 banner bytes. Load leaves the stream's state on a fault.
    void Save(CStream& stream) const;
    void Load(CStream& stream);

    // Money, as floats. Spending on objects is split by whether the object is of building kind 6.
    float m_moneyEarned = 0.0f;
    float m_moneyAccrued = 0.0f;         // pending money moved in
    float m_moneyEarnedOtherwise = 0.0f; // received from other sides, found, granted
    float m_moneySpent = 0.0f;
    float m_moneySpentOnObjects = 0.0f; // objects other than building kind 6
    float m_moneySpentOnResearch = 0.0f;
    float m_moneySpentOnKind6 = 0.0f;
    float m_reserved7 = 0.0f; // written by nothing, kept in saves
    float m_reserved8 = 0.0f;
    float m_moneyGiven = 0.0f;

    int32_t m_buildingsBuilt = 0; // building kinds other than 6
    int32_t m_kind6Built = 0;
    int32_t m_buildingsLost = 0;
    int32_t m_kind6Lost = 0;
    int32_t m_reserved14 = 0;
    int32_t m_unitsCreated = 0;          // creation kinds 1 and 2
    int32_t m_unitsGainedByCreation = 0; // creation kinds 3 and 5
    int32_t m_unitsReceived = 0;         // creation kind 4
    int32_t m_unitsLostByDeath = 0;      // removal kind 1: died or left the world
    int32_t m_unitsLostByRemoval = 0;    // removal kind 2
    int32_t m_unitsGivenAway = 0;        // removal kind 3
    int32_t m_unitsLostOtherwise = 0;    // removal kind 4

    // Per owner side (player number): what this side destroyed of it.
    int32_t m_buildingsDestroyed[Sides] = {};
    int32_t m_unitsDestroyed[Sides] = {};
    int32_t m_unitsByLevel[Levels] = {};
    int32_t m_score = 0;
    int32_t m_buildingsDestroyedTotal = 0;
    int32_t m_unitsDestroyedTotal = 0;

    // Who the side is.
    CWStr m_name;
    int32_t m_kind = 0; // 1 human, 2 computer
    int32_t m_localSide = 0;
    int32_t m_iffBit = 0;
    // The key under which the game's kept records find a side.
    int32_t m_playerNumber = 0;
    int32_t m_race = 0;
    int32_t m_colour = 0;
    int32_t m_money = 0; // whole
    uint8_t m_banner[16] = {};
};
