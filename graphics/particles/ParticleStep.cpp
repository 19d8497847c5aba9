/*
 * Advances particle effects by one step. CParticles::Step runs StepEntry for the entries whose
 * start step has come; StepEntry moves through its runs, places the emitter from its curves, gives
 * birth to particles and hands the list to StepParticles, which deletes what UpdateParticle gives
 * up. A result of 1 means that something is still going on, 0 that it has run out. CRingParticles
 * has its own Step, which keeps its particles for good, and FollowGround, which carries them along
 * with a moving position.
 */
#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CTimerTable.h"
#include "core/ConsoleNames.h"
#include "core/MathTables.h"
#include "graphics/device/ByteAngles.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/EmiterDefs.h"
#include "graphics/particles/ParticleQuality.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

struct StepTimers
{
    uint64_t step = 0;
    uint64_t unused[13] = {};
};

StepTimers& Timers()
{
    static StepTimers timers;
    return timers;
}

// Cuts toward zero and clamps what a cast could not hold: 3e9 gives INT32_MAX, -3e9 gives
// INT32_MIN and NaN, caught by the negated comparison, gives 0.
int32_t StepTrunc(double value)
{
    if (!(value > -2147483648.0))
        return value != value ? 0 : INT32_MIN;
    return value >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(value);
}

float FirstSample(const CEmiterDef& e, int32_t slot)
{
    return SampleAtStep(e.curves.samples[slot], e.curves.sampleFlags[slot], 0);
}

float AtStep(const CEmiterDef& e, int32_t slot, int32_t step)
{
    return SampleAtStep(e.curves.samples[slot], e.curves.sampleFlags[slot], step);
}

float AtAge(const CParticleDef& p, int32_t slot, int32_t age, int32_t life)
{
    return SampleAtAge(p.curves.samples[slot], p.curves.sampleFlags[slot], age, life);
}

// The highest ground under a cell on a level: the level's floor and, on level 0, the terrain; 2048 below.
int32_t GroundUnder(int32_t x, int32_t y, int32_t level)
{
    CCellLayers& layers = CellLayers();
    const int32_t index = CellIndex(x, y);
    const int32_t floor = FloorHeight(layers, level, index);
    const int32_t ground = level == 0 ? (layers.height[index] & 0x1FFF) : 2048;
    return std::max(floor, ground);
}

} // namespace

int32_t& ParticlesStepSwitch()
{
    static int32_t on = 1;
    return on;
}

int32_t& ParticlesSimulatedCount()
{
    static int32_t count = 0;
    return count;
}

void RegisterParticleTimers()
{
    StepTimers& t = Timers();
    CTimerTable& table = CTimerTable::Instance();
    table.Register("Particles_Step", &t.step);
    // Registered for the profiler's list; nothing adds time to them.
    static const char* const names[13] = {
        "Particles_Step_Emiters",     "Particles_Step_Particles",   "Particles_Step_CreateParticle",
        "Particles_Step_Particles1",  "Particles_Step_Particles1a", "Particles_Step_Particles1b",
        "Particles_Step_Particles2",  "Particles_Step_Particles3",  "Particles_Step_Particles4",
        "Particles_Step_Particles5",  "Particles_Step_ParticleNew", "Particles_Step_ParticleDelete",
        "Particles_Step_RingUPZ"};
    for (int32_t i = 0; i < 13; ++i)
        table.Register(names[i], &t.unused[i]);
}

// Returns 1 while the effect must be kept. With the switch off or the set paused nothing moves and
// the answer is still 1, so a halted effect is not taken for a finished one.
int32_t CParticles::Step()
{
    if (ParticlesStepSwitch() == 0)
        return 1;
    CTimerScope timer(Timers().step);
    if (m_paused != 0)
        return 1;
    int32_t result = 0;
    // Stopping lets the living particles run out without new births. The step counter stands
    // still, so an entry that had not started neither starts nor keeps the effect alive.
    if (m_stopping != 0)
    {
        for (CParticlesEntry& entry : m_entries)
        {
            if (entry.startStep <= m_stepCounter && StepParticles(entry) != 0)
                result = 1;
        }
        return result;
    }
    // There is no early exit, as each entry must take its step even when the result is already 1.
    // An entry with startStep 5 first runs in the call that finds the counter at 5.
    for (CParticlesEntry& entry : m_entries)
    {
        if (entry.startStep > m_stepCounter)
            result = 1;
        else if (StepEntry(entry) != 0)
            result = 1;
    }
    ++m_stepCounter;
    return result;
}

// Returns 0 once the entry has no active step, no runs left and no particles. An entry without its
// definitions emits nothing and only steps the particles it has.
int32_t CParticles::StepEntry(CParticlesEntry& entry)
{
    if (entry.emitter == nullptr || entry.particle == nullptr)
        return StepParticles(entry);
    const CEmiterDef& e = *entry.emitter;
    const int32_t mask = e.allTeselateZeroMask;
    bool active = false;
    // The sample index loops over 0 to sampleLimit inclusive, independent of stepInRun: a limit of
    // 2 gives 0, 1, 2, 0.
    const auto advanceSample = [&entry]()
    {
        entry.sampleIndex = entry.sampleIndex < entry.sampleLimit ? entry.sampleIndex + 1 : 0;
    };
    if (entry.wait > 0)
    {
        --entry.wait;
        StepParticles(entry);
        return 1;
    }
    // The first step of a run uses the indices as they stand, so sample 0 is not skipped.
    if (entry.startPending != 0)
    {
        entry.startPending = 0;
        active = true;
    }
    else if (entry.stepInRun < entry.period)
    {
        ++entry.stepInRun;
        advanceSample();
        active = true;
    }
    else if (entry.runsDone < entry.runs)
    {
        // runs counts repeats: with runs 1 and runsDone starting at 0, the entry goes through its
        // period twice.
        advanceSample();
        entry.stepInRun = 0;
        ++entry.runsDone;
        if (entry.loopPause > 0)
        {
            // This call is already part of the pause, hence the minus 1: a loopPause of 3 is this
            // call and two waiting ones, and the call after them starts the run.
            entry.startPending = 1;
            entry.wait = entry.loopPause - 1;
            return 1;
        }
        active = true;
    }
    else if (entry.first == nullptr)
    {
        return 0;
    }

    const bool placed = entry.placePending != 0;
    if (placed)
    {
        entry.placePending = 0;
        if (e.coordinates == 1)
        {
            // With coordinates 1 the emitter stays where its owner stood at this step: place and
            // turn are copied into the entry once, and later steps build on the copies.
            CShort3 place;
            uint8_t angles[3] = {0, 0, 0};
            GetPlace(place, angles);
            const float at[3] = {static_cast<float>(static_cast<uint16_t>(place.x)),
                                 static_cast<float>(static_cast<uint16_t>(place.y)),
                                 static_cast<float>(static_cast<uint16_t>(place.z))};
            float rows[3][3];
            RotationFromAngles(angles[0], angles[1], angles[2], rows);
            delete entry.rotation;
            entry.rotation = new CParticleMatrix(rows);
            for (int32_t i = 0; i < 3; ++i)
            {
                entry.basePosition[i] = entry.position[i] = at[i];
                entry.baseAngles[i] = entry.angles[i] = static_cast<float>(angles[i]);
            }
            // With the mask bit set the first sample is applied once, here; the block further down
            // that follows the curve runs only when the bit is clear.
            if ((mask & 1) != 0)
            {
                const Vec3 offset = TurnVector(rows, Vec3{FirstSample(e, EmiterTrajectoryX),
                                                          FirstSample(e, EmiterTrajectoryY),
                                                          FirstSample(e, EmiterTrajectoryZ)});
                entry.position[0] += offset.x;
                entry.position[1] += offset.y;
                entry.position[2] += offset.z;
            }
            if ((mask & 2) != 0)
            {
                entry.angles[0] += FirstSample(e, EmiterRotationAlpha);
                entry.angles[1] += FirstSample(e, EmiterRotationBeta);
                entry.angles[2] += FirstSample(e, EmiterRotationPhi);
            }
        }
        else
        {
            if ((mask & 1) != 0)
            {
                entry.position[0] = FirstSample(e, EmiterTrajectoryX);
                entry.position[1] = FirstSample(e, EmiterTrajectoryY);
                entry.position[2] = FirstSample(e, EmiterTrajectoryZ);
            }
            if ((mask & 2) != 0)
            {
                entry.angles[0] = FirstSample(e, EmiterRotationAlpha);
                entry.angles[1] = FirstSample(e, EmiterRotationBeta);
                entry.angles[2] = FirstSample(e, EmiterRotationPhi);
            }
        }
    }
    if (placed || active)
    {
        float rows[3][3];
        const bool turned = e.coordinates == 1 && entry.rotation != nullptr;
        if (turned)
            entry.rotation->GetRows(rows);
        if ((mask & 1) == 0)
        {
            const int32_t s = entry.sampleIndex;
            // The curve has wrapped, so the base takes over the distance of the loop and the path
            // goes on without a jump: with x running from 0 to 300 and a base of 1000, the last
            // position is 1300, the base becomes 1300 and sample 0 adds 0. Mask bits 0x100, 0x200
            // and 0x400 leave x, y or z out of this. A first placement is not a wrap.
            if (s == 0 && !placed)
            {
                const int32_t l = entry.sampleLimit;
                Vec3 d{(mask & 0x100) != 0 ? 0.0f
                                           : AtStep(e, EmiterTrajectoryX, l) - AtStep(e, EmiterTrajectoryX, 0),
                       (mask & 0x200) != 0 ? 0.0f
                                           : AtStep(e, EmiterTrajectoryY, l) - AtStep(e, EmiterTrajectoryY, 0),
                       (mask & 0x400) != 0 ? 0.0f
                                           : AtStep(e, EmiterTrajectoryZ, l) - AtStep(e, EmiterTrajectoryZ, 0)};
                if (turned)
                    d = TurnVector(rows, d);
                entry.basePosition[0] += d.x;
                entry.basePosition[1] += d.y;
                entry.basePosition[2] += d.z;
            }
            Vec3 v{AtStep(e, EmiterTrajectoryX, s), AtStep(e, EmiterTrajectoryY, s), AtStep(e, EmiterTrajectoryZ, s)};
            if (turned)
                v = TurnVector(rows, v);
            entry.position[0] = entry.basePosition[0] + v.x;
            entry.position[1] = entry.basePosition[1] + v.y;
            entry.position[2] = entry.basePosition[2] + v.z;
        }
        if ((mask & 2) == 0)
        {
            // Rotation follows the step in the run and the period, not the sample index, so its
            // base moves on when a run restarts.
            const int32_t t = entry.stepInRun;
            const int32_t slots[3] = {EmiterRotationAlpha, EmiterRotationBeta, EmiterRotationPhi};
            if (t == 0 && !placed)
            {
                for (int32_t i = 0; i < 3; ++i)
                    entry.baseAngles[i] += AtStep(e, slots[i], entry.period) - AtStep(e, slots[i], 0);
            }
            for (int32_t i = 0; i < 3; ++i)
                entry.angles[i] = entry.baseAngles[i] + AtStep(e, slots[i], t);
        }
    }
    if (active)
    {
        const int32_t t = entry.stepInRun;
        float count = AtStep(e, EmiterCountMin, t);
        // The max curve is added on top of the min curve, weighted by the entry's own factor;
        // linked curves use the min alone.
        if (e.linkedMinMax[0] == 0)
            count += entry.countFactor * AtStep(e, EmiterCountMax, t);
        entry.emissionRemainder += count;
        // The fraction carries over: at 0.4 a step the remainder reaches 1.2 on the third step,
        // one particle is born and 0.2 stays.
        if (entry.emissionRemainder >= 1.0f)
        {
            const int32_t k = StepTrunc(entry.emissionRemainder);
            entry.emissionRemainder -= static_cast<float>(k);
            // No list holds more than a saved game carries, so more births in one step than that are lost.
            const int32_t births = std::min(k, MaxSavedParticles);
            for (int32_t i = 0; i < births; ++i)
                CreateParticle(entry, e);
        }
    }
    StepParticles(entry);
    return active || entry.runsDone < entry.runs || entry.first != nullptr ? 1 : 0;
}

int32_t CParticles::StepParticles(CParticlesEntry& entry)
{
    // The first particle's definition decides for the whole list whether the rectangle is fetched.
    // Without a current world it stays empty, and a particle that reaches the ground test is then
    // removed.
    int32_t rect[4] = {0, 0, 0, 0};
    if (entry.first != nullptr && entry.first->particle != nullptr && entry.first->particle->disappearsOnGround != 0)
    {
        if (const CW* world = CGame::GetCurrentWorld())
        {
            rect[0] = world->m_rect.left;
            rect[1] = world->m_rect.top;
            rect[2] = world->m_rect.right;
            rect[3] = world->m_rect.bottom;
        }
    }
    CParticle* previous = nullptr;
    CParticle* p = entry.first;
    while (p != nullptr)
    {
        CParticle* next = p->next;
        if (UpdateParticle(*p, rect) != 0)
        {
            previous = p;
        }
        else
        {
            if (previous != nullptr)
                previous->next = next;
            else
                entry.first = next;
            // Dropping the tail moves last back by one; when the list becomes empty, previous is
            // null and so is last.
            if (entry.last == p)
                entry.last = previous;
            delete p;
            --entry.particleCount;
        }
        p = next;
    }
    return entry.first != nullptr ? 1 : 0;
}

// Returns 0 when the particle is to be removed; StepParticles does the unlinking and deleting. By
// age alone, a life of 10 with an age starting at 0 survives ten calls and ends on the eleventh.
int32_t CParticles::UpdateParticle(CParticle& p, const int32_t (&rect)[4])
{
    ++ParticlesSimulatedCount();
    ++p.age;
    if (p.age > p.life || p.particle == nullptr)
        return 0;
    const CParticleDef& def = *p.particle;
    const int32_t a = p.age;
    const int32_t life = p.life;
    const int32_t mask = def.allTeselateZeroMask;
    // Only particles without a trajectory move their position here; for the others it stays the
    // base to which the curve is added.
    if (def.trajectory == 0)
    {
        float m = 1.0f;
        if ((mask & 16) == 0)
        {
            m = AtAge(def, ParticleSpeedMulMin, a, life);
            if (def.linkedMinMax[7] == 0)
                m += p.blend4 * AtAge(def, ParticleSpeedMulMax, a, life);
        }
        // On this path blend[1] gathers the height climbed so far and blend[2] is added to it as a
        // fixed height; on the trajectory path the same array holds blend weights.
        p.blend[1] += p.velocity[2] * m;
        float dx = p.velocity[0] * m;
        float dy = p.velocity[1] * m;
        const float g = def.gravity[0];
        // Worked out from the age each time rather than summed: with m 1, gravity 2 and age 3 the
        // drop is -9.
        const float drop = -(m * m * static_cast<float>(a) * static_cast<float>(a) * g * 0.5f);
        if (def.orientFlag != 0)
        {
            const int32_t ix = StepTrunc(dx);
            const int32_t iy = StepTrunc(dy);
            p.angles[0] = static_cast<float>(DirectionAngle(ix, iy));
            const float fall = a == 0 ? -(m * m * g * 0.5f) : drop;
            // position[2] still holds the last step's height here, so this must come before the
            // update below. Wind and jitter are added later and do not affect the angles.
            const float rise = fall + p.blend[2] + p.blend[1] - p.position[2];
            p.angles[1] = static_cast<float>(ElevationAngle(StepTrunc(rise), HorizontalLength(ix, iy)));
            if ((mask & 2) == 0)
                p.angles[2] = AtAge(def, ParticleRotationPhi, a, life);
        }
        const float wind = def.gravity[6];
        if (wind != 0.0f)
        {
            if (const CW* world = CGame::GetCurrentWorld())
            {
                dy += wind * static_cast<float>(world->m_vWind.iy);
                dx += wind * static_cast<float>(world->m_vWind.ix);
            }
        }
        const float jitter = def.gravity[2];
        if (jitter != 0.0f)
        {
            dx += jitter * Random01() - jitter / 2.0f;
            dy += jitter * Random01() - jitter / 2.0f;
        }
        p.position[0] += dx;
        p.position[1] += dy;
        p.position[2] = p.blend[1] + p.blend[2] + drop;
    }
    // Tested at ages 4, 8, 12 and so on, so a particle can be below the ground for a few steps
    // before it goes.
    if (def.coordinates == 1 && def.disappearsOnGround != 0 && a % 4 == 0)
    {
        Vec3 at{p.position[0], p.position[1], p.position[2]};
        if (def.trajectory != 0 && (mask & 1) == 0)
        {
            const auto offset = [&](int32_t minSlot, int32_t linked, float blend)
            {
                float value = AtAge(def, minSlot, a, life);
                // Relies on each max slot directly following its min slot in the enumeration.
                if (def.linkedMinMax[linked] == 0)
                    value += blend * AtAge(def, minSlot + 1, a, life);
                return value * p.speedFactor;
            };
            Vec3 v{offset(ParticleTrajectoryXMin, 0, p.blend[0]), offset(ParticleTrajectoryYMin, 1, p.blend[1]),
                   offset(ParticleTrajectoryZMin, 2, p.blend[2])};
            if (p.rotation != nullptr)
            {
                float rows[3][3];
                p.rotation->GetRows(rows);
                v = TurnVector(rows, v);
            }
            at = Vec3{at.x + v.x, at.y + v.y, at.z + v.z};
        }
        if (at.z < 0.0f)
            return 0;
        const int32_t z = StepTrunc(at.z);
        // A level is 8192 units high: 9000 is on level 1, while 16384 would be level 2 and ends
        // the particle.
        const int32_t level = z >> 13;
        if (level > 1)
            return 0;
        const int32_t cx = StepTrunc(at.x) >> 8;
        const int32_t cy = StepTrunc(at.y) >> 8;
        if (cx < rect[0] || cx > rect[2] - 1 || cy < rect[1] || cy > rect[3] - 1)
            return 0;
        // The rectangle alone does not bound the index that GroundUnder uses, so the layer size is
        // checked as well.
        if (cx < 0 || cy < 0 || cx >= CCellLayers::Size || cy >= CCellLayers::Size)
            return 0;
        if (at.z < static_cast<float>(GroundUnder(cx, cy, level)))
            return 0;
    }
    if (p.frameSpan != 0)
        StepFrames(p);
    return 1;
}

// Either moves one frame each framePeriod ages or spreads the frames over the life. In the first
// case only the sign of frameSpan counts, as the direction; in the second its size is the number
// of frames covered.
void CParticles::StepFrames(CParticle& p)
{
    const CParticleDef* def = p.particle;
    if (def == nullptr)
        return;
    const int32_t first = def->texAnim[3];
    const int32_t last = def->texAnim[4];
    int32_t f = p.frame;
    if (def->texAnim[5] == 1)
    {
        if (p.framePeriod == 0 || p.age < 1 || p.age % p.framePeriod != 0)
            return;
        const int32_t lo = std::min(first, last);
        const int32_t hi = std::max(first, last);
        if (def->texAnim[10] != 0)
        {
            // Goes back and forth without repeating an end frame: frames 2 to 4 run 2, 3, 4, 3, 2,
            // 3. The max and min hold a range of one frame in place.
            if (p.frameSpan >= 1)
            {
                if (++f > hi)
                {
                    p.frameSpan = static_cast<int8_t>(-p.frameSpan);
                    f = std::max(hi - 1, lo);
                }
            }
            else if (--f < lo)
            {
                p.frameSpan = static_cast<int8_t>(-p.frameSpan);
                f = std::min(lo + 1, hi);
            }
        }
        else if (p.frameSpan >= 1)
        {
            if (++f > last)
                f = first;
        }
        else if (--f < first)
        {
            f = last;
        }
    }
    else
    {
        // Multiplied before dividing to keep precision: first 4, span 8, life 20 and age 10 give
        // frame 8.
        f = p.life > 0 ? first + p.age * p.frameSpan / p.life : first;
    }
    p.frame = static_cast<int8_t>(f);
}

// Particles are neither born nor removed: an age past the life starts again at 0. The step switch
// and the pause are not looked at.
int32_t CRingParticles::Step()
{
    CTimerScope timer(Timers().step);
    for (CParticlesEntry& entry : m_entries)
    {
        for (CParticle* p = entry.first; p != nullptr; p = p->next)
        {
            if (++p->age > p->life)
                p->age = 0;
            if (p->frameSpan != 0)
                StepFrames(*p);
        }
    }
    return 1;
}

// Shifts the first entry's particles by the distance since the last call and lays them on the
// ground. An unchanged position returns at once, so heights are not refreshed while the ring
// stands still.
void CRingParticles::FollowGround(const CShort3& position, const int32_t (&rect)[4])
{
    if (position.x == ringPosition.x && position.y == ringPosition.y && position.z == ringPosition.z)
        return;
    const int32_t dx = static_cast<int32_t>(static_cast<uint16_t>(position.x)) -
                       static_cast<int32_t>(static_cast<uint16_t>(ringPosition.x));
    const int32_t dy = static_cast<int32_t>(static_cast<uint16_t>(position.y)) -
                       static_cast<int32_t>(static_cast<uint16_t>(ringPosition.y));
    ringPosition = position;
    if (m_entries.empty())
        return;
    // The bounds lie one cell inside the rectangle: cells 10 to 20 give 2816 and 4864, both
    // excluded.
    const int32_t x0 = (rect[0] + 1) * 256;
    const int32_t x1 = rect[2] * 256 - 256;
    const int32_t y0 = (rect[1] + 1) * 256;
    const int32_t y1 = rect[3] * 256 - 256;
    const auto storedZ = static_cast<uint16_t>(ringPosition.z);
    // Carries the height for particles outside the bounds: each takes that of the last inside
    // particle before it, and those ahead of the first inside one are set when it is found. With
    // none inside, all get the ring's own height.
    float h = static_cast<float>(storedZ);
    bool foundInside = false;
    std::vector<CParticle*> before;
    for (CParticle* p = m_entries.front().first; p != nullptr; p = p->next)
    {
        p->position[0] += static_cast<float>(dx);
        p->position[1] += static_cast<float>(dy);
        const int32_t x = StepTrunc(p->position[0]);
        const int32_t y = StepTrunc(p->position[1]);
        if (x0 < x && x < x1 && y0 < y && y < y1)
        {
            CShort3 ground;
            ground.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y), storedZ);
            SnapToGround(ground);
            int32_t result = static_cast<uint16_t>(ground.z);
            if ((storedZ >> 13) == 0 && x >= 0 && y >= 0 && (x >> 8) < CCellLayers::Size &&
                (y >> 8) < CCellLayers::Size)
                result = std::max(result, CellLayers().height[CellIndex(x >> 8, y >> 8)] & 0x1FFF);
            // With the ground at 500 and the order outside, inside, outside, all three particles
            // end at 628.
            h = static_cast<float>(result + 128);
            if (!foundInside)
            {
                foundInside = true;
                for (CParticle* earlier : before)
                    earlier->position[2] = h;
            }
        }
        else if (!foundInside)
        {
            before.push_back(p);
        }
        p->position[2] = h;
    }
}
