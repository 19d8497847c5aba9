// A unit standing idle: its idle animations (chosen from the position table, not a random stream, so every peer
// picks alike), its talk with a partner, and the timed animation a script asks for. Talk counts game time (ticks x
// 1000 / rate) in every kind of game, so that peers, and a game and its save, agree on when a line ends and the partner
// answers. The timed animation counts game time in a network game and the game-state clock's milliseconds otherwise.
#include "app/state/GameFlowValues.h"
#include "app/state/GameStateClock.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "objects/CCommand.h"
#include "objects/ClassIds.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "players/Exploration.h"
#include "players/PlayerQueueTables.h"
#include "sound/services/CSoundService.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// An idle flyer in the air goes down band by band toward the ground band of its cell (a band step in state 10);
// true when it started one.
bool IdleFlyerSinks(CMoveable& unit)
{
    // A flyer already on the ground or in the middle of a band step is left alone, so no second
    // step starts over a running one.
    if (unit.m_wMovementKind != CMoveable::MovementFlying ||
        (unit.m_dwMoveFlags & (CMoveable::MoveFlyerOnGround | CMoveable::MoveBandStepMark)) != 0)
        return false;
    return unit.StartHeightChange(0) != 0;
}

constexpr int32_t AnimCamouflagedIdle = 4;
// StepTimedAnimation adds the number in attackKind to this base.
constexpr int32_t AnimSpecialFirst = 74;
// The variants match bits 0 to 3 of m_walkVariants.
constexpr int32_t IdleVariants = 4;
// A talk line's animation runs this many milliseconds past the line.
constexpr int32_t TalkTail = 500;
// Goes into fallTicks, which IdleStep lowers by one per call while no posture is set, so the pose
// left by the animation stays for a long time.
constexpr int32_t IdleCounterAfterAnimation = 2400;
constexpr uint16_t CommandTalk = 11;
// No more than 32, since the talk history keeps one bit per variant in a 32-bit word.
constexpr int32_t MaxTalkVariants = 32;
constexpr uint32_t TowerUnitFlag = 0x20000;
constexpr int32_t DefaultRate = 20;
constexpr uint16_t CommandSleepMode = 15;
// The alarm's draw, made and dropped so that the stream stays where every peer expects it.
constexpr int32_t TagAlarm = 9127;

uint8_t TableByte(int32_t s, int32_t t)
{
    // Both inputs are cut to a byte, so large or negative sums are fine. With s 2 and t 3 the
    // index is 2 + 3 * 3 = 11. Equal inputs give equal bytes, with no state involved.
    const int32_t base = s & 0xFF;
    return NoiseByteTable[(base + (base + 1) * (t & 0xFF)) & 0xFF];
}

int32_t TalkWaves(int32_t typeId, int32_t group, CSoundService::STalkWave* out)
{
    if (group < CSoundService::FirstTalkGroup || group > CSoundService::LastTalkGroup)
        return 0;
    // The cap keeps callers, whose arrays hold MaxTalkVariants entries, from reading past them if
    // a larger count is reported.
    return std::min(SoundService().GetTalkWaves(typeId, group, out, MaxTalkVariants), MaxTalkVariants);
}

} // namespace

int64_t CMoveable::GameMilliseconds(uint64_t fromTick, uint64_t toTick)
{
    const uint32_t rate = g_nGameRate.load();
    // An end before the start counts as no time. At a rate of 20, 30 ticks give 1500 milliseconds.
    const int64_t ticks = toTick >= fromTick ? static_cast<int64_t>(toTick - fromTick) : 0;
    return ticks * 1000 / (rate != 0 ? rate : DefaultRate);
}

// Returns the unit to a plain stand: posture, talk, partner and talk history are dropped. The -1
// in fallTicks makes the next IdleStep draw a new wait, and the 1 in m_talk[2] keeps StepTalkSound
// silent.
void CMoveable::EndSpecialAction()
{
    if (m_specialPosture != 0)
    {
        m_specialPosture = 0;
        Stand();
        m_talk[0] = m_talk[1] = NoTalk;
        m_talk[2] = 1;
        ReleaseField(m_pSpecialObject);
    }
    fallTicks = -1;
    delete[] m_pSpecialRecord;
    m_pSpecialRecord = nullptr;
}

// With no posture set, counts down a short wait and then starts the first idle animation. After
// that it lets the running animation finish before it takes up an order, goes on talking or picks
// the next variant.
void CMoveable::IdleStep(int32_t talkAllowed)
{
    const uint32_t tick = g_nGameTick.load();
    const int32_t cellX = m_ptLoc.GetCellX();
    const int32_t cellY = m_ptLoc.GetCellY();
    const int32_t facing = m_dir.x;
    if (m_specialPosture == 0)
    {
        if (fallTicks < 0)
        {
            // A negative count means that no wait has been drawn. The remainder makes it 5 to 9
            // calls; a table byte of 13 gives 8.
            fallTicks = static_cast<int16_t>(
                TableByte(static_cast<int32_t>(cellX + tick), static_cast<int32_t>(facing + cellY + tick / 3)) % 5 + 5);
            return;
        }
        if (IdleFlyerSinks(*this))
            return;
        // The count is tested before it is lowered, so a wait of 5 returns five times and the
        // sixth call goes on to the animation.
        if (fallTicks-- > 0)
            return;
        if ((m_dwMoveFlags & MoveCamouflaged) != 0)
            StartAnimation(AnimCamouflagedIdle);
        else
        {
            fallTicks = -1;
            int32_t first = 0;
            while (first < IdleVariants && (m_walkVariants & (1u << first)) == 0)
                ++first;
            StartAnimation(first < IdleVariants ? first : 0);
        }
        m_specialPosture |= PostureIdle;
        return;
    }

    if ((m_specialPosture & PostureTalking) != 0)
    {
        // Adds the game time since the last step and restarts the measure, so m_idleTime holds how
        // long the line has run. A zero start adds nothing.
        if (m_tAnimStart != 0)
            m_idleTime += static_cast<int32_t>(GameMilliseconds(m_tAnimStart, tick));
        m_tAnimStart = tick;
        if (m_pSpecialObject != nullptr)
        {
            // A partner that can no longer talk is let go; the line still plays to its end, but
            // AnswerTalk then finds nobody to reply.
            CMoveable* partner = m_pSpecialObject->AsMoveable();
            if (partner == nullptr || partner->CanTalk(0) == 0)
                ReleaseField(m_pSpecialObject);
        }
        StepTalkSound();
        // Once the line and its tail are over, jumping to the last frame ends the talk animation
        // early instead of playing out another round.
        if (m_idleTime >= m_idleLimit + TalkTail && m_wAnimLast < GetChannelLength(0))
            SetAnimFrame(0, m_wAnimLast);
    }
    if (!AnimationEnded())
    {
        AdvanceAnimationFrame();
        return;
    }
    if (HasPendingOrder() != 0 || talkAllowed == 0)
    {
        EndSpecialAction();
        return;
    }
    if ((m_specialPosture & PostureTalking) != 0)
    {
        // A line longer than its animation repeats the animation until the time is up; only then
        // is the partner given its turn.
        if (m_idleTime < m_idleLimit + TalkTail)
            StartAnimation(AnimTalk);
        else
            AnswerTalk();
        return;
    }
    if (IdleFlyerSinks(*this))
        return;
    if ((m_dwMoveFlags & MoveCamouflaged) != 0)
    {
        StartAnimation(AnimCamouflagedIdle);
        m_specialPosture |= PostureIdle;
        return;
    }
    const int32_t s = static_cast<int32_t>(tick / 3 + facing + cellY);
    const int32_t t = static_cast<int32_t>(tick + cellX);
    const uint8_t m = TableByte(s, t);
    // About one time in ten a special variant from 1 to 3 is chosen: a byte of 47 gives 0, while
    // 50 gives 50 % 3 + 1 = 3.
    int32_t variant = m % 10 != 0 ? 0 : m % 3 + 1;
    if ((m_walkVariants & (1u << variant)) == 0 && (m_dwMoveFlags & TowerUnitFlag) == 0)
    {
        int32_t found = 0;
        for (int32_t tries = 1; tries <= IdleVariants; ++tries)
        {
            // Takes the next variant the unit has, going round: if 2 is wanted and only 1 exists,
            // it tries 3, 0 and then 1. With none at all it stays at 0.
            const int32_t next = (variant + tries) % IdleVariants;
            if ((m_walkVariants & (1u << next)) != 0)
            {
                found = next;
                break;
            }
        }
        variant = found;
    }
    // The flag is the bit of the variant finally chosen, so this must follow the substitution
    // above. A byte of 60 gives variant 1 and flag 2.
    if (m % 3 == 0)
        SetStateFlagsAndTick(static_cast<uint8_t>(1u << variant));
    StartAnimation(variant);
    m_specialPosture |= PostureIdle;
}

int32_t CMoveable::CanTalk(int32_t needVoice)
{
    if (!IsActive() || !IsPlaced())
        return 0;
    CCommand* command = GetCurrentCommand();
    // A unit under a command is free only if that command is the talk itself; without one it must
    // be idle and not on its way.
    const bool free = command != nullptr ? command->m_nCom == CommandTalk
                                         : (m_dwMoveFlags & MoveOnItsWay) == 0 && m_nState == StateIdle;
    if (!free)
        return 0;
    // Listeners are checked with 0, so a partner without any voice lines still counts as able to
    // talk.
    if (needVoice == 0)
        return 1;
    CSoundService::STalkWave waves[MaxTalkVariants];
    for (int32_t group = CSoundService::FirstTalkGroup; group <= CSoundService::LastTalkGroup; ++group)
    {
        if (TalkWaves(GetTypeId(), group, waves) > 0)
            return 1;
    }
    return 0;
}

void CMoveable::StartTalk(CMoveable* partner, int32_t group, int32_t seed, int32_t clearHistory)
{
    // A value below 128 is the group of a line still in progress, which must not be interrupted.
    if (m_talk[0] < 128)
        return;
    CSoundService::STalkWave waves[MaxTalkVariants];
    const int32_t variants = TalkWaves(GetTypeId(), group, waves);
    if (variants <= 0)
        return;
    const uint32_t tick = g_nGameTick.load();
    const int32_t cellX = m_ptLoc.GetCellX();
    const int32_t cellY = m_ptLoc.GetCellY();
    int32_t choice = 0;
    // A seed of -1 marks an opening line, chosen from the tick and the unit's place; an answer
    // draws on the running value in m_talk[3].
    if (seed == -1)
        choice = TableByte(static_cast<int32_t>(tick + cellY + m_dir.x), static_cast<int32_t>(cellX + tick / 7)) %
                 variants;
    else
    {
        const uint8_t b = TableByte(m_talk[3] + cellY + m_dir.x, cellX + 7 * m_talk[3]);
        m_talk[3] = static_cast<uint8_t>(m_talk[3] + b);
        choice = b % variants;
    }
    const CSoundService::STalkWave& wave = waves[choice];
    if (m_pSpecialRecord == nullptr)
        m_pSpecialRecord = new int32_t[SpecialRecordWords]();
    else if (clearHistory != 0)
        std::memset(m_pSpecialRecord, 0, sizeof(int32_t) * SpecialRecordWords);
    // One word per group and one bit per variant record what was said, so AnswerTalk can skip
    // groups that are used up. Answers pass 0 for clearHistory, so the record lasts through the
    // conversation.
    m_pSpecialRecord[group - CSoundService::FirstTalkGroup] |= 1 << choice;
    m_talk[0] = static_cast<uint8_t>(group);
    m_talk[1] = static_cast<uint8_t>(choice);
    m_talk[2] = 0;
    m_talk[3] = static_cast<uint8_t>(seed == -1 ? tick & 0xFF : seed);
    HoldField(m_pSpecialObject, partner);
    m_tAnimStart = tick;
    // The line's length plus just under a second.
    const uint64_t perSecond = uint64_t{wave.stereo != 0 ? 2u : 1u} * wave.sampleRate * wave.bitsPerSample;
    // Bytes become seconds through the bit rate: 88200 bytes of 16-bit mono at 22050 samples a
    // second last 2.0 seconds, so the limit is 2999 milliseconds. A zero rate counts as length 0.
    const double seconds = perSecond != 0 ? 8.0 * wave.bytes / static_cast<double>(perSecond) : 0.0;
    m_idleLimit = static_cast<int32_t>((seconds + 0.999999) * 1000.0);
    m_idleTime = 0;
    m_specialPosture = static_cast<uint8_t>((m_specialPosture & ~PostureIdle) | PostureTalking);
    StartAnimation(AnimTalk);
}

void CMoveable::AnswerTalk()
{
    CMoveable* partner = m_pSpecialObject != nullptr ? m_pSpecialObject->AsMoveable() : nullptr;
    CSoundService::STalkWave spoken[MaxTalkVariants];
    const int32_t spokenCount = m_talk[0] < 128 ? TalkWaves(GetTypeId(), m_talk[0], spoken) : 0;
    // The stored choice is checked against the present number of variants before it is used as an
    // index.
    if (partner != nullptr && partner->CanTalk(0) != 0 && m_talk[1] < spokenCount &&
        spoken[m_talk[1]].answerMask != 0)
    {
        const uint32_t mask = spoken[m_talk[1]].answerMask;
        int32_t candidates[32];
        int32_t count = 0;
        for (int32_t n = 0; n < 32; ++n)
        {
            // Bit n of the mask allows the group FirstTalkGroup + n as an answer.
            if ((mask & (1u << n)) == 0)
                continue;
            CSoundService::STalkWave waves[MaxTalkVariants];
            const int32_t group = CSoundService::FirstTalkGroup + n;
            const int32_t variants = TalkWaves(partner->GetTypeId(), group, waves);
            if (variants <= 0)
                continue;
            if (partner->m_pSpecialRecord != nullptr && n < SpecialRecordWords)
            {
                // Shifting a 32-bit value by 32 is undefined, hence the separate case; 3 variants
                // give the mask 7. A group the partner has used up is left out, so a talk runs
                // dry.
                const uint32_t all = variants >= 32 ? 0xFFFFFFFFu : (1u << variants) - 1;
                if ((static_cast<uint32_t>(partner->m_pSpecialRecord[n]) & all) == all)
                    continue;
            }
            candidates[count++] = n;
        }
        if (count > 0)
        {
            const uint8_t b = TableByte(m_talk[3] + m_ptLoc.GetCellY() + m_dir.x, m_ptLoc.GetCellX() + 7 * m_talk[3]);
            m_talk[3] = static_cast<uint8_t>(m_talk[3] + b);
            const int32_t n = candidates[b % count];
            // The advanced seed is handed to the partner, whose choices follow from it, so peers
            // hear the same exchange.
            partner->StartTalk(this, std::min(CSoundService::FirstTalkGroup + n, CSoundService::LastTalkGroup),
                               m_talk[3], 0);
        }
    }
    m_talk[2] = 1;
    // Clearing the line lets this unit be started again by the partner's answer, since StartTalk
    // refuses while a line is set.
    m_talk[0] = m_talk[1] = NoTalk;
    ReleaseField(m_pSpecialObject);
    m_tAnimStart = g_nGameTick.load();
    m_specialPosture = static_cast<uint8_t>(m_specialPosture & ~PostureTalking);
}

void CMoveable::StepTimedAnimation()
{
    // The order left the animation (attackKind), the loop flag (aimHint), the return-to-idle flag (attackPose) and the
    // seconds (shotsLeft); m_tAnimStart is the start tick in a network game, else the game-state clock's reading.
    const int64_t elapsed = IsNetGame() != 0 ? GameMilliseconds(m_tAnimStart, g_nGameTick.load())
                                             : gamestateclock::Milliseconds() - static_cast<int64_t>(m_tAnimStart);
    // Until the seconds are over, a looping animation restarts at its end and any other holds its
    // last frame.
    if (elapsed < int64_t{shotsLeft} * 1000)
    {
        if (!AnimationEnded())
            AdvanceAnimationFrame();
        else if (aimHint != 0)
            StartAnimation(AnimSpecialFirst + attackKind);
        return;
    }
    // A one-shot animation cut off by the time limit is moved to its last frame, so it ends in its
    // final pose.
    if (aimHint == 0 && m_wAnimLast < GetChannelLength(0))
        SetAnimFrame(0, m_wAnimLast);
    SetYielding(1);
    SetState(StateIdle);
    if (attackPose == 0)
        fallTicks = IdleCounterAfterAnimation;
    else
        SetStandingFrame(1);
}

void CMoveable::StepTalkSound()
{
    if (m_talk[2] != 0 || m_talk[0] == NoTalk || m_talk[1] == NoTalk)
        return;
    // The mark is set before the local visibility test, so it does not depend on who is watching.
    // A unit that comes into view in mid-line stays silent until its next line.
    m_talk[2] = 1;
    if (IsPlaced() && IsSeenBy(GetLocalPlayerMask()) != 0)
        SoundService().PlayTalkLine(GetTypeId(), m_talk[0], m_talk[1], m_idleTime, m_ptLoc);
}

void CMoveable::OnEnemySpotted(const CShort3& position, int32_t range)
{
    // While the alarm plays, further sightings are ignored, so the alarm does not restart.
    if (m_nState == StatePlayToEnd)
        return;
    CPlayer* owner = GetPlayer();
    // Only an idle, uncamouflaged unit of an alarm type with an owner raises the alarm; others
    // react in the ordinary way.
    if ((TypeFlags() & TypeFlagAlarm) == 0 || IsCamouflaged() != 0 || m_nState != StateIdle || owner == nullptr)
    {
        CActive::OnEnemySpotted(position, range);
        return;
    }
    // The side's sleepers (asleep, lying down or getting up) on this level within range blocks, octagonally.
    std::vector<CRefPtr<CActive>> sleepers;
    const int64_t reach = int64_t{range} * 1024;
    CPlayerUnitList** list = owner->GetSleepingUnits();
    for (int32_t i = 0; *list != nullptr && i < (*list)->GetSize(); ++i)
    {
        CGeneric* unit = (**list)[i];
        if (unit == nullptr || unit == this || !unit->IsActive() || !IsA(unit->GetClassId(), ClassIds::Active))
            continue;
        const CShort3& at = unit->GetPosition();
        if (at.GetLevel() != m_ptLoc.GetLevel())
            continue;
        const int64_t dx = std::abs(int64_t{at.x} - m_ptLoc.x);
        const int64_t dy = std::abs(int64_t{at.y} - m_ptLoc.y);
        // The distance is the longer axis plus half the shorter, with 1024 units to a block: 3072
        // and 2048 make 4096, just within a range of 4.
        if (std::max(dx, dy) + std::min(dx, dy) / 2 <= reach)
            sleepers.emplace_back(static_cast<CActive*>(unit));
    }
    // With nobody to wake, the unit reacts like any other instead of spending time on the alarm.
    if (sleepers.empty())
    {
        CActive::OnEnemySpotted(position, range);
        return;
    }
    // Orders are given only after the search, from held references, so a change to the sleeping
    // list or a unit's removal cannot upset this loop.
    for (const CRefPtr<CActive>& sleeper : sleepers)
    {
        auto* command = new CCommand(CommandSleepMode);
        command->m_dwParam = 0;
        sleeper->SetCommand(command);
        command->Release();
    }
    PlayVoiceAt(AlarmVoice, position);
    // The old posture must end first, because EndSpecialAction may call Stand, which would come on
    // top of the alarm animation.
    EndSpecialAction();
    GameRand3(TagAlarm);
    StartAnimation(AnimAlarm);
    SetStateQuiet(StatePlayToEnd);
}
