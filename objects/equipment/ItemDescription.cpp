/*
 * Builds the tooltip text of an equipment type from its parameter records. BuildItemDescription
 * looks up the record, picks the weapon or armour branch by class, and passes both a shared text
 * builder that owns the separator rule and appends to the caller's string. A weapon's lines come
 * mostly from the record of the missile it fires, while an armour item's lines come from its own
 * record. A field that is absent or zero gives no line, so the text holds just the bonuses the
 * item has, in the order the code reads them.
 */
#include "objects/equipment/ItemDescription.h"

#include "core/CStr.h"
#include "core/Format.h"
#include "core/Translation.h"
#include "objects/CActive.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/equipment/CWeapon.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitAnimation.h"

#include <cstdlib>

namespace
{

// Missile record fields read by the description.
constexpr int32_t MissileDamage = 38;
// Five consecutive fields, 38 to 42; the class modifiers follow directly at 43 to 46.
constexpr int32_t MissileDamageKinds = 5;
constexpr int32_t MissileClassModifier = 43;
constexpr int32_t MissileClassModifiers = 4;
constexpr int32_t MissilePoisonHitPoints = 47;
constexpr int32_t MissilePoisonTicks = 48;
// A missile with this value 1 has no range worth showing.
constexpr int32_t MissileNoRange = 33;

// Armour item fields, in the order of their lines.
constexpr int32_t ArmourRegeneration = 38;
// Fields 39 to 43, one for each armour kind, ending just before the magic regeneration at 44.
constexpr int32_t ArmourValues = 39;
constexpr int32_t ArmourKinds = 5;
constexpr int32_t ArmourMagicRegeneration = 44;
constexpr int32_t ArmourMaxMagicPercent = 45;
constexpr int32_t ArmourMaxMagic = 46;
constexpr int32_t ArmourMaxHitPoints = 47;
constexpr int32_t ArmourExtraDamage = 48;
constexpr int32_t ArmourExtraDamageKinds = 5;
constexpr int32_t TimedTicks = 14;

// The fight speed shown is this number divided by the ticks of one attack, so a faster weapon
// shows a higher figure.
constexpr int32_t FightSpeedScale = 300;
constexpr int32_t TicksPerMinute = ItemDescriptionTicksPerSecond * 60;

class CDescription
{
public:
    // Keeps references, so the separator and the output must outlive the builder. They must also
    // be different strings: clearing the output would otherwise clear the separator too.
    CDescription(const CWStr& separator, CWStr& out, int32_t alwaysSeparate)
        : m_separator(separator), m_out(out), m_alwaysSeparate(alwaysSeparate)
    {
        m_out = CWStr();
    }

    template <class... Args>
    void Add(const char* key, const Args&... args)
    {
        CWStr line;
        TranslateFormatF(line, key, args...);
        // Whether a line is the first is judged by the output still being empty. With
        // alwaysSeparate set, the first line gets a separator as well, for callers that append the
        // result to text of their own.
        if (!m_out.IsEmpty() || m_alwaysSeparate != 0)
            m_out += m_separator;
        m_out += line;
    }

    // A line whose key carries the index.
    template <class... Args>
    void AddIndexed(const char* keyFormat, int32_t index, const Args&... args)
    {
        // The finished key must live until Add returns, since Add takes a plain pointer into it.
        const CStr key = StrFormat(keyFormat, index);
        Add(key.c_str(), args...);
    }

    // A duration line: seconds alone below a minute, else minutes and seconds.
    void AddDuration(const char* secondsKey, const char* minutesKey, int32_t ticks)
    {
        // Whole seconds, rounded down: 1799 ticks give 59 and use the seconds key, while 2745
        // ticks give 91 seconds and are shown as 1 minute 31.
        const int32_t seconds = ticks / ItemDescriptionTicksPerSecond;
        if (seconds < 60)
            Add(secondsKey, seconds);
        else
            Add(minutesKey, ticks / TicksPerMinute, seconds % 60);
    }

    void AddPoison(int32_t hitPoints, int32_t ticks)
    {
        // Same split as AddDuration, but the hit points come first in the arguments of both keys.
        const int32_t seconds = ticks / ItemDescriptionTicksPerSecond;
        if (seconds < 60)
            Add("translateRPGPoissonHPSec", hitPoints, seconds);
        else
            Add("translateRPGPoissonHPMinSec", hitPoints, ticks / TicksPerMinute, seconds % 60);
    }

private:
    const CWStr& m_separator;
    CWStr& m_out;
    int32_t m_alwaysSeparate;
};

uint32_t ClassOf(const CParRecord* record)
{
    // A record without a class field counts as class 0.
    return static_cast<uint32_t>(record->GetIntOr(CGeneric::FieldClassId, 0));
}

// The attack animation a viewer plays with a weapon of the attack type, for the fight speed; -1 for none.
int32_t FightSpeedAnimation(int32_t attackType)
{
    switch (attackType)
    {
        case 1:
            return 44;
        case 2:
            return 50;
        case 3:
            return 61;
        case 4:
        case 5:
        case 6:
        case 7:
            // Types 4 to 7 map to the animations 65 to 68.
            return 61 + attackType;
        default:
            return -1;
    }
}

void DescribeWeapon(int32_t typeId, const CParRecord& weapon, CDescription& text, CActive* viewer)
{
    // A weapon without a missile field asks for record -1. With no missile record the damage,
    // poison and range lines are all skipped, but the fight speed below can still appear.
    const CParRecord* missile = GetParamRecord(weapon.GetIntOr(CWeapon::FieldMissile, -1));
    if (missile != nullptr)
    {
        for (int32_t i = 0; i < MissileDamageKinds; ++i)
        {
            // The loop index goes into the key, so the keys are numbered from 0 whatever the field
            // number is.
            const int32_t value = missile->GetIntOr(MissileDamage + i, 0);
            if (value != 0)
                text.AddIndexed("translateRPGAddDamage%d", i, value);
        }
        for (int32_t i = 0; i < MissileClassModifiers; ++i)
        {
            const int32_t value = missile->GetIntOr(MissileClassModifier + i, 0);
            if (value != 0)
                text.AddIndexed("translateRPGAddDamageClassModifier%d", i, value);
        }
        const int32_t poison = missile->GetIntOr(MissilePoisonHitPoints, 0);
        if (poison != 0)
            text.AddPoison(poison, missile->GetIntOr(MissilePoisonTicks, 0));
        // The range is the weapon's own field, yet the missile can suppress the line.
        const int32_t range = weapon.GetIntOr(CWeapon::FieldRange, 0);
        if (missile->GetIntOr(MissileNoRange, 0) != 1 && range != 0)
            text.Add("translateRPGRange", range);
    }
    // The lines above are the same for everybody. The fight speed depends on the viewer's own
    // animation, so it needs a viewer that can take this item.
    if (viewer == nullptr || viewer->CanTakeEquipment(typeId, 0) == 0)
        return;
    // Stays 0 when the attack type has no animation or the viewer is no moveable unit; the reload
    // time then counts alone.
    int32_t length = 0;
    const int32_t animation = FightSpeedAnimation(weapon.GetIntOr(CWeapon::FieldAttackType, 0));
    CMoveable* unit = viewer->AsMoveable();
    if (animation >= 0 && unit != nullptr)
    {
        const UnitAnimation frames = unit->GetAnimation(animation);
        // The absolute value gives the same length for a frame range that is stored backwards.
        length = std::abs(frames.last - frames.first);
    }
    const int32_t ticks = length + weapon.GetIntOr(CWeapon::FieldReload, 0);
    // The test keeps the division away from zero. An animation length of 20 with a reload of 10
    // shows 300 / 30 = 10; more than 300 ticks show 0.
    if (ticks >= 1)
        text.Add("translateRPGFightSpeed", FightSpeedScale / ticks);
}

void DescribeArmour(const CParRecord& item, CDescription& text)
{
    // Only zero is left out, so a negative value, a penalty, still gets its line.
    auto line = [&](const char* key, int32_t field)
    {
        const int32_t value = item.GetIntOr(field, 0);
        if (value != 0)
            text.Add(key, value);
    };
    // Handles a run of consecutive fields; the key gets the offset from the first field, not the
    // field number.
    auto indexed = [&](const char* keyFormat, int32_t first, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t value = item.GetIntOr(first + i, 0);
            if (value != 0)
                text.AddIndexed(keyFormat, i, value);
        }
    };
    line("translateRPGAddHPRegeneration", ArmourRegeneration);
    indexed("translateRPGAddArmour%d", ArmourValues, ArmourKinds);
    line("translateRPGAddMagicRegeneration", ArmourMagicRegeneration);
    line("translateRPGAddMaxMagicPercent", ArmourMaxMagicPercent);
    line("translateRPGAddMaxMagicVal", ArmourMaxMagic);
    line("translateRPGAddMaxHP", ArmourMaxHitPoints);
    indexed("translateRPGAddExtraDamage%d", ArmourExtraDamage, ArmourExtraDamageKinds);
    // Only timed items carry a duration, and their line appears even when the value is 0.
    if (IsA(ClassOf(&item), ClassIds::C10421))
        text.AddDuration("translateRPGAddTimedSec", "translateRPGAddTimedMinSec", item.GetIntOr(TimedTicks, 0));
}

} // namespace

void BuildItemDescription(int32_t typeId, const CWStr& separator, CWStr& out, int32_t alwaysSeparate, CActive* viewer)
{
    // Constructing the builder empties the output, so this has to come before the early return for
    // the unknown type to yield an empty text.
    CDescription text(separator, out, alwaysSeparate);
    const CParRecord* record = typeId != -1 ? GetParamRecord(typeId) : nullptr;
    if (record == nullptr)
        return;
    const uint32_t classId = ClassOf(record);
    // The weapon test comes first, so a class that passed both tests would be described as a
    // weapon only.
    if (IsA(classId, ClassIds::C121))
        DescribeWeapon(typeId, *record, text, viewer);
    else if (IsA(classId, ClassIds::C421))
        DescribeArmour(*record, text);
}
