#pragma once

#include "core/CSerializable.h"
#include "core/CSortedIntArray.h"

#include <cstdint>

class CGamePlayer;

// A game player's research: the entries it has completed, those it may start now, and for five category types the
// object types it may build now (the newest version of each category open to it whose required research is
// complete). Filled from the parameter database when the player is set up; grows only as research completes.
//
// Stream form (through an object archive): the owner as an object reference, int32 race, the completed and the
// available research as research-id arrays, four int32 world flags, the five type arrays as object-type id arrays.
class CResearchStore : public CSerializable
{
public:
    static constexpr int32_t Worlds = 4;
    static constexpr int32_t TypeArrays = 5;
    // The category type of each type array, in array order.
    static constexpr int32_t ArrayCategoryTypes[TypeArrays] = {4, 1, 2, 6, 3};

    CResearchStore();

    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    // Takes the owner and race and fills the arrays from the database; the world flags go to 0.
    void Init(CGamePlayer* owner, int32_t race);
    // Completes a research entry (nothing when it is completed already): what it opens becomes available and the
    // object types it completes enter their arrays.
    void AddResearch(int32_t researchId);
    // With another game player of the same race: the seven arrays become copies of its store's (the world flags
    // stay). Answers the other player's race.
    int32_t CopyFrom(const CGamePlayer& other);
    // The flag of a world slot 0..3 (others are ignored), and clearing one (-1: all).
    void SetWorldFlag(int32_t world);
    void ClearWorldFlags(int32_t world);

    CGamePlayer* GetOwner() const { return m_pOwner; }
    int32_t GetRace() const { return m_nRace; }
    const CSortedIntArray& GetCompleted() const { return m_completed; }
    const CSortedIntArray& GetAvailable() const { return m_available; }
    int32_t GetWorldFlag(int32_t world) const { return world >= 0 && world < Worlds ? m_anWorldFlags[world] : 0; }
    // The type array of a category type (1, 2, 3, 4 or 6), or null for another type.
    const CSortedIntArray* GetTypes(int32_t categoryType) const;
    const CSortedIntArray& GetTypeArray(int32_t index) const { return m_types[index]; }

private:
    CSortedIntArray* TypesOf(int32_t categoryType);
    bool TakesCategory(int32_t categoryRace, int32_t categoryType) const;
    void CompleteResearch(int32_t researchId);
    void UnlockTypes(int32_t researchId);
    bool AllCompleted(const class CParNameList& ids) const;

    CGamePlayer* m_pOwner = nullptr;
    int32_t m_nRace = 0;
    CSortedIntArray m_completed;
    CSortedIntArray m_available;
    int32_t m_anWorldFlags[Worlds] = {};
    CSortedIntArray m_types[TypeArrays];
};
