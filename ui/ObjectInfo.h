#pragma once

#include "core/CWStr.h"

#include <array>
#include <cstdint>

class CGeneric;

// A snapshot of the numbers an object's tooltip text shows, so that a window rebuilds its text only when one of
// them changed. The values are gathered while the local player's help mode is on (or always, with
// alwaysShowValues), never for a description-only record; an object of a side the local player is not allied to
// (and no RPG unit) gives its hit points, magic and milk but no details. Main thread.
class CObjectInfo
{
public:
    virtual ~CObjectInfo();

    struct SValues
    {
        int32_t valid = 0;
        int32_t hp = 0;
        int32_t maxHp = 0;
        int32_t magic = 0;
        int32_t maxMagic = 0;
        std::array<int32_t, 5> armour{};
        std::array<int32_t, 5> damage{};
        std::array<int32_t, 4> damageClassModifier{};
        int32_t strength = 0;
        int32_t poisonHp = 0;
        int32_t poisonTicks = 0;
        int32_t range = 0;
        int32_t towerHp = 0;
        int32_t towerMaxHp = 0;
        int32_t expLevel = 0;
        int32_t expPoints = 0;
        int32_t nextLevelExp = 0;
        int32_t milk = 0;
        int32_t maxMilk = 0;
        int32_t hireSecondsLeft = -1;
        int32_t convertSecondsLeft = -1;
        int32_t lifeSecondsLeft = -1;
        bool operator==(const SValues&) const = default;
    };

    // Computes the values of an object; details answers whether the values beyond hit points, magic and milk were
    // gathered.
    SValues Gather(CGeneric* object, int32_t& details) const;
    // Gathers into the record and builds the object's text.
    void Build(CGeneric* object, CWStr& text);
    // Gathers again: 0 with the text left alone when nothing changed, else the record and the text are new and 1.
    int32_t Refresh(CGeneric* object, CWStr& text);
    // The text of an object from values: the name line, then the lines of the values that apply.
    CWStr BuildTooltipText(CGeneric* object, const SValues& values, int32_t details) const;

    int32_t alwaysShowValues = 0;
    int32_t descriptionOnly = 0;
    SValues values;
};
