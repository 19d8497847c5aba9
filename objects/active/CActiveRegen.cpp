// The active object's step: hit-point and magic regeneration, the items' steps, and every change of hit points,
// magic points and their maxima.
#include "core/CTimerTable.h"
#include "objects/CActive.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/active/ActiveTimers.h"
#include "objects/equipment/CMagic.h"

#include <algorithm>

namespace
{

constexpr int32_t MaxMagic = 0xFFFF;
// Effect channels that add to the regeneration amounts, and where their strengths sit.
constexpr uint16_t ChannelHPRegen = 0x02;
constexpr uint16_t ChannelMagicRegen = 0x04;
// The two strengths share m_dwEffectLevels as four-bit fields, so each adds at most 15. A word of
// 0x3500 gives 5 for hit points (bits 8 to 11) and 3 for magic (bits 12 to 15).
constexpr int32_t HPRegenStrengthShift = 8;
constexpr int32_t MagicRegenStrengthShift = 12;
constexpr uint32_t RegenStrengthMask = 0xF;

uint16_t ClampMagic(int64_t value)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, MaxMagic));
}

} // namespace

int32_t CActive::Step(int32_t flags)
{
    ActiveTimers& timers = GetActiveTimers();
    // The parts follow one another: each clock reading ends one part and starts the next.
    CTimerLaps laps(timers.step);
    // A unit's frame belongs to its states, which play its animations; other objects run through their frames.
    if (!IsA(GetClassId(), ClassIds::Moveable))
        CGeneric::Step(flags);
    laps.Next(timers.regeneration);
    Regenerate();
    laps.Next(timers.items);
    // The index moves on only while the stepped item still sits at i. When the item has left, its
    // successor has slid into the same slot, and counting up in the loop header would skip that
    // successor for this step. The size is read again on each pass for the same reason.
    for (int32_t i = 0; i < m_equipment.GetSize();)
    {
        CGeneric* item = m_equipment[i];
        item->Step(flags);
        // An item that ended itself has left the list.
        if (i < m_equipment.GetSize() && m_equipment[i] == item)
            ++i;
    }
    if ((flags & 1) != 0)
    {
        laps.Next(timers.sight);
        UpdateSight();
    }
    return 1;
}

// Shares regeneration and the sight update with Step, but runs neither the frame step nor the
// items' steps and takes no clock readings.
int32_t CActive::StepQuiet(int32_t flags)
{
    Regenerate();
    if ((flags & 1) != 0)
        UpdateSight();
    return 1;
}


// The mask makes the period fit the one-byte countdown. A result of 0, also the default for a
// missing field, means the countdown never starts.
int32_t CActive::HPRegenPeriod() const
{
    return TypeValue(FieldHPRegenPeriod, 0) & 0xFF;
}

int32_t CActive::MagicRegenPeriod() const
{
    return TypeValue(FieldMagicRegenPeriod, 0) & 0xFF;
}

// Each pool has a countdown that is set to the period and loses 1 per call; a gain happens when it
// reaches 0. With a period of 10, that is every tenth call. The countdown is reloaded while the
// pool is below its maximum. Once full it stays at 0, which means stopped, until StartHPRegen or
// StartMagicRegen sets it again.
void CActive::Regenerate()
{
    constexpr uint32_t regenerates = FlagFromType;
    // The test for above 0 comes first so that a stopped countdown is not decremented and wrapped
    // round to 255.
    if (m_byHPRegenCount > 0 && --m_byHPRegenCount == 0)
    {
        const int32_t maximum = GetMaxHitPoints();
        if ((m_flags & (FlagHPRegen | regenerates)) == (FlagHPRegen | regenerates) && m_wHitPoints < maximum)
        {
            // A negative amount counts as 0, so regeneration cannot drain the object; the effect's
            // strength is added after that.
            int32_t amount = std::max(GetHPRegenAmount(), 0);
            if (EffectActive(ChannelHPRegen))
                amount += static_cast<int32_t>((m_dwEffectLevels >> HPRegenStrengthShift) & RegenStrengthMask);
            m_wHitPoints = static_cast<uint16_t>(m_wHitPoints + amount);
        }
        // This test also runs when the flags forbid a gain, so the countdown keeps going and
        // regeneration can resume later. The other branch cuts an overshoot: 48 plus 5 with a
        // maximum of 50 is stored as 50.
        if (m_wHitPoints < maximum)
            m_byHPRegenCount = static_cast<uint8_t>(HPRegenPeriod());
        else
        {
            m_wHitPoints = static_cast<uint16_t>(maximum);
            m_flags |= FlagRefresh;
        }
    }
    if (m_byMagicRegenCount > 0 && --m_byMagicRegenCount == 0)
    {
        const auto maximum = static_cast<float>(GetMaxMagicPoints());
        if ((m_flags & (FlagMagicRegen | regenerates)) == (FlagMagicRegen | regenerates) && m_fMagic < maximum)
        {
            int32_t amount = std::max(GetMagicRegenAmount(), 0);
            if (EffectActive(ChannelMagicRegen))
                amount += static_cast<int32_t>((m_dwEffectLevels >> MagicRegenStrengthShift) & RegenStrengthMask);
            m_fMagic += static_cast<float>(amount);
            if (m_fMagic >= maximum)
                m_flags |= FlagRefresh;
            // More magic can change which magic items are usable, so they are asked again after
            // each gain.
            RefreshMagicAvailability();
        }
        if (m_fMagic < maximum)
            m_byMagicRegenCount = static_cast<uint8_t>(MagicRegenPeriod());
        else
            m_fMagic = maximum;
    }
}

// A countdown already running is left alone; otherwise repeated hits would keep putting off the
// next gain.
void CActive::StartHPRegen()
{
    if (m_byHPRegenCount == 0)
        m_byHPRegenCount = static_cast<uint8_t>(HPRegenPeriod());
    if (m_wHitPoints == GetMaxHitPoints())
        m_flags |= FlagRefresh;
}

void CActive::StartMagicRegen()
{
    if (m_byMagicRegenCount == 0)
        m_byMagicRegenCount = static_cast<uint8_t>(MagicRegenPeriod());
    RefreshMagicAvailability();
}

void CActive::RefreshMagicAvailability()
{
    if (m_dwMagicMask == 0)
        return;
    bool changed = false;
    // The loop has no early exit, because every magic item must refresh its own state even after
    // the first has reported a change. An answer of 0 from RefreshAvailability counts as a change.
    for (CGeneric* item : m_equipment)
    {
        if (IsA(item->GetClassId(), ClassIds::Magic) && static_cast<CMagic*>(item)->RefreshAvailability() == 0)
            changed = true;
    }
    if (changed)
        m_flags |= FlagRefresh;
}

void CActive::UseMagicPoints(int32_t amount)
{
    UseMagicPointsF(static_cast<float>(amount));
}

// Fullness is tested before the subtraction, since afterwards the step away from full could no
// longer be seen. Spending more than is there leaves 0: 30 taken from 20 gives 0, not a negative
// value.
void CActive::UseMagicPointsF(float amount)
{
    if (m_fMagic >= static_cast<float>(GetMaxMagicPoints()))
        m_flags |= FlagRefresh;
    m_fMagic = amount > m_fMagic ? 0.0f : m_fMagic - amount;
    StartMagicRegen();
}

int32_t CActive::AddMagicPoints(int32_t amount)
{
    const auto maximum = static_cast<float>(GetMaxMagicPoints());
    if (amount >= 0 && m_fMagic >= maximum)
        return 0;
    if (amount < 0)
    {
        // The conversion to float comes before the negation, because negating the lowest int32_t
        // as an integer would overflow.
        const float loss = -static_cast<float>(amount);
        m_fMagic = m_fMagic <= loss ? 0.0f : m_fMagic - loss;
        StartMagicRegen();
    }
    else
    {
        m_fMagic = std::min(m_fMagic + static_cast<float>(amount), maximum);
        RefreshMagicAvailability();
    }
    return 1;
}

// The percentage is taken in 64 bits and rounds down: a maximum of 150 at 33 percent starts at 49.
void CActive::InitProducedMagic()
{
    const int32_t maximum = GetMaxMagicPoints();
    const int64_t start = int64_t{maximum} * TypeValue(FieldStartMagicPercent, 0) / 100;
    m_fMagic = static_cast<float>(start);
    if (start < maximum)
        StartMagicRegen();
}

// The countdown is not touched. If one is running, Regenerate finds the pool full when it ends and
// lets it stop.
int32_t CActive::RefillMagic()
{
    const auto maximum = static_cast<float>(GetMaxMagicPoints());
    if (m_fMagic >= maximum)
        return 0;
    m_fMagic = maximum;
    RefreshMagicAvailability();
    return 1;
}

// The two percentages are summed before they are applied to the base, and the flat part is not
// scaled. A base of 200 with bonuses of 10 and 15 percent and 20 flat gives 200 + 50 + 20 = 270.
int32_t CActive::GetMaxMagicPoints() const
{
    const int64_t base = m_wMagicBase;
    const int64_t maximum = base + base * (GetLevelBonus(5) + m_nMagicPercent) / 100 + m_nMagicAdd;
    return static_cast<int32_t>(std::clamp<int64_t>(maximum, 0, INT32_MAX));
}

void CActive::SetMagicPoints(int32_t value)
{
    if (m_wMagicBase == 0)
        return;
    m_fMagic = static_cast<float>(static_cast<uint16_t>(value));
    if (m_fMagic < static_cast<float>(GetMaxMagicPoints()))
        StartMagicRegen();
}

// A later call with the same amount and add at 0 takes the change back exactly, even across the
// byte's range: 250 plus 10 is stored as 4, and 4 minus 10 becomes 250 again.
void CActive::AdjustHPRegenAmount(int32_t amount, int32_t add)
{
    m_byHPRegen = static_cast<uint8_t>(add != 0 ? m_byHPRegen + amount : m_byHPRegen - amount);
}

void CActive::AdjustMagicRegenAmount(int32_t amount, int32_t add)
{
    m_chMagicRegen = static_cast<int8_t>(add != 0 ? m_chMagicRegen + amount : m_chMagicRegen - amount);
}

namespace
{

// The percentage or flat bonus of the maximum moved by amount; keepFull keeps full magic full when it grows.
template <class Object>
int32_t AdjustMagicBonus(Object& object, int16_t& bonus, int32_t amount, int32_t add, int32_t keepFull, float& magic)
{
    // The old maximum has to be read before bonus changes, because bonus is a member that
    // GetMaxMagicPoints uses.
    const int32_t oldMaximum = object.GetMaxMagicPoints();
    if (oldMaximum == 0)
        return 0;
    bonus = static_cast<int16_t>(add != 0 ? bonus + amount : bonus - amount);
    const auto maximum = static_cast<float>(object.GetMaxMagicPoints());
    // Exact comparison works because a full pool holds the same integer converted to float. At 100
    // of 100, a growth to 120 gives 120 of 120; at 99 of 100 it gives 99 of 120.
    if (add != 0 && keepFull != 0 && magic == static_cast<float>(oldMaximum))
        magic = maximum;
    if (magic > maximum)
        magic = maximum;
    return 1;
}

} // namespace

int32_t CActive::AdjustMagicPercent(int32_t amount, int32_t add, int32_t keepFull)
{
    if (AdjustMagicBonus(*this, m_nMagicPercent, amount, add, keepFull, m_fMagic) == 0)
        return 0;
    RefreshMagicAvailability();
    m_flags |= FlagRefresh;
    return 1;
}

int32_t CActive::AdjustMagicFlat(int32_t amount, int32_t add, int32_t keepFull)
{
    if (AdjustMagicBonus(*this, m_nMagicAdd, amount, add, keepFull, m_fMagic) == 0)
        return 0;
    RefreshMagicAvailability();
    m_flags |= FlagRefresh;
    return 1;
}

// A base of 0 marks an object without magic, which this call refuses to change. The lower bound of
// 1 keeps a large loss from turning an object into one of those.
int32_t CActive::AdjustMagicBase(int32_t amount)
{
    if (m_wMagicBase == 0)
        return 0;
    m_wMagicBase = static_cast<uint16_t>(std::clamp<int64_t>(int64_t{m_wMagicBase} + amount, 1, MaxMagicBase));
    StartMagicRegen();
    m_flags |= FlagRefresh;
    return 1;
}

int32_t CActive::Heal(int32_t amount)
{
    const int32_t maximum = GetMaxHitPoints();
    if (m_wHitPoints >= maximum && amount >= 0)
        return 0;
    // A loss never kills here (killing is the hit's work): at least 1 remains.
    const int64_t healed = std::min<int64_t>(int64_t{m_wHitPoints} + amount, maximum);
    // The lower bound drops to 0 when the maximum is 0, so the result cannot exceed the maximum.
    // With 30 points and an amount of -50, the sum of -20 is stored as 1.
    m_wHitPoints = static_cast<uint16_t>(std::max<int64_t>(std::min<int64_t>(healed, maximum), maximum > 0 ? 1 : 0));
    StartHPRegen();
    return 1;
}

int32_t CActive::HealFull()
{
    const int32_t maximum = GetMaxHitPoints();
    if (m_wHitPoints >= maximum)
        return 0;
    m_wHitPoints = static_cast<uint16_t>(maximum);
    StartHPRegen();
    m_flags |= FlagRefresh;
    return 1;
}

// This and the next two methods leave the change to the base class and then start the countdown if
// the object is below its maximum; a pool that was full has a stopped countdown and would not
// regain points otherwise.
void CActive::SetHitPoints(uint16_t hitPoints)
{
    CMapObject::SetHitPoints(hitPoints);
    if (m_wHitPoints < GetMaxHitPoints())
        StartHPRegen();
}

int32_t CActive::AddHitPoints(int32_t delta)
{
    const int32_t answer = CMapObject::AddHitPoints(delta);
    if (m_wHitPoints < GetMaxHitPoints())
        StartHPRegen();
    return answer;
}

int32_t CActive::ChangeMaxHitPoints(int32_t delta, int32_t raise)
{
    const int32_t answer = CMapObject::ChangeMaxHitPoints(delta, raise);
    if (m_wHitPoints < GetMaxHitPoints())
        StartHPRegen();
    return answer;
}

void CActive::InitRegenFlag()
{
    if (HPRegenPeriod() != 0)
        m_flags |= FlagHPRegen;
}

// The base is stored first because the limit for the points is computed from it. Without bonuses,
// 500 points with a maximum of 300 are stored as 300.
void CActive::SetMagic(int32_t points, int32_t maximum)
{
    m_wMagicBase = ClampMagic(maximum);
    m_fMagic = static_cast<float>(std::min<int32_t>(ClampMagic(points), GetMaxMagicPoints()));
    RefreshMagicAvailability();
}

// Unlike AdjustMagicBase, this can bring the base down to 0, after which SetMagicPoints ignores
// its calls.
void CActive::AddMagicMaximum(int32_t delta)
{
    m_wMagicBase = ClampMagic(int64_t{m_wMagicBase} + delta);
    m_fMagic = std::min(m_fMagic, static_cast<float>(GetMaxMagicPoints()));
    RefreshMagicAvailability();
}

// An index other than 0 or 1 is ignored, and the byte saturates instead of wrapping: 250 plus 10
// gives 255.
void CActive::AddCounter(int32_t which, int32_t delta)
{
    if (which == 0 || which == 1)
        m_counters[which] = static_cast<uint8_t>(std::clamp<int64_t>(int64_t{m_counters[which]} + delta, 0, 255));
}
