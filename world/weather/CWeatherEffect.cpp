/*
 * Keeps the timeline of one weather effect and moves its record in and out of object archives. Age
 * is measured against two derived marks, the fade-out start and the end, which SetTimes computes
 * from the three durations. The strength follows from the stored phase together with age, and
 * forcing a fade moves only the age and the next update, not the phase. Loading reads the fields
 * in exactly the order saving writes them, then checks them against each other before accepting
 * the record.
 */
#include "world/weather/CWeatherEffect.h"

#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "objects/TypeIdStreams.h"
#include "players/CPlayer.h"
#include "world/weather/WeatherLimits.h"

namespace
{

// Saturating so that a damaged record cannot overflow the arithmetic of the tick.
int32_t Sum(int32_t a, int32_t b)
{
    const int64_t s = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(s > INT32_MAX ? INT32_MAX : (s < INT32_MIN ? INT32_MIN : s));
}

// Whether the values can be those of a running effect: kinds, phases, ranges and times as the weather makes them.
bool IsPlausible(const CWeatherEffect& e)
{
    auto within = [](int64_t value, int64_t low, int64_t high)
    {
        return value >= low && value <= high;
    };
    // The checks run left to right, so the durations are known to be in range before they are
    // added. The age may lie past the end by up to MaxPhaseTicks; the cast to 64 bits keeps that
    // bound from overflowing.
    return e.kind <= CWeatherEffect::Wind && e.phase <= CWeatherEffect::FadingOut && within(e.radius, 0, 127) &&
           within(e.fadeIn, 1, weatherlimits::MaxPhaseTicks) && within(e.full, 1, weatherlimits::MaxPhaseTicks) &&
           within(e.fadeOut, 1, weatherlimits::MaxPhaseTicks) && e.fadeOutStart == e.fadeIn + e.full &&
           e.end == e.fadeOutStart + e.fadeOut &&
           within(e.age, 0, static_cast<int64_t>(e.end) + weatherlimits::MaxPhaseTicks) &&
           within(e.lastUpdateAge, 0, e.age) &&
           within(e.nextUpdateAge, 0, static_cast<int64_t>(e.end) + weatherlimits::MaxPhaseTicks) &&
           within(e.intensity, 0, 255) && within(e.power, 0, 10) && within(e.heading, 0, 255) &&
           within(e.elevation, 0, 255) && within(e.strength, -255, 255) &&
           within(e.x, -weatherlimits::MaxOffset, weatherlimits::MaxOffset) &&
           within(e.y, -weatherlimits::MaxOffset, weatherlimits::MaxOffset) &&
           within(e.driftX, -weatherlimits::MaxOffset, weatherlimits::MaxOffset) &&
           within(e.driftY, -weatherlimits::MaxOffset, weatherlimits::MaxOffset);
}

} // namespace

// Durations should be changed through here: a record whose two marks don't equal the sums of its
// durations is refused on loading.
void CWeatherEffect::SetTimes(int32_t fadeInTicks, int32_t fullTicks, int32_t fadeOutTicks)
{
    fadeIn = fadeInTicks;
    full = fullTicks;
    fadeOut = fadeOutTicks;
    fadeOutStart = Sum(fadeIn, full);
    end = Sum(fadeOutStart, fadeOut);
}

// With durations 10, 20 and 8 the fade-out runs from 30 to 38. Age 5 jumps to 30, and further
// calls give 34, 36 and 37, where the halved remainder becomes 0 and the age stays.
void CWeatherEffect::ForceFade()
{
    if (age < fadeOutStart)
        age = fadeOutStart;
    else if (age < end)
        age += (end - age) / 2;
    nextUpdateAge = Sum(age, 1);
}

// Ramps linearly in whole numbers, with 64-bit products. Intensity 200 at age 3 of a 10-tick
// fade-in gives 60; with 4 of 8 fade-out ticks left it gives 100. The zero checks guard the
// divisions.
int32_t CWeatherEffect::PhaseStrength() const
{
    if (phase == FadingIn)
    {
        if (fadeIn <= 0 || age >= fadeIn)
            return intensity;
        return static_cast<int32_t>(static_cast<int64_t>(intensity) * age / fadeIn);
    }
    if (phase == Full || fadeOut <= 0)
        return intensity;
    return static_cast<int32_t>(static_cast<int64_t>(end - age) * intensity / fadeOut);
}

// Any stream other than an object archive is marked not allowed before a byte is read, since the
// owner reference needs the archive.
int CWeatherEffect::Load(CStream& stream)
{
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    if (archive == nullptr)
    {
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    stream.ReadByte(kind);
    for (int32_t* field : {&id, &x, &y, &radius, &fadeIn, &full, &fadeOut, &intensity, &power, &heading, &elevation})
        stream.ReadInt(*field);
    owner = nullptr;
    archive->ReadTypedObjectRef(owner);
    ReadTypeIdByName(stream, missileType);
    stream.ReadInt(fadeOutStart).ReadInt(end).ReadByte(phase);
    for (int32_t* field : {&lastUpdateAge, &age, &nextUpdateAge, &strength, &overlap, &driftX, &driftY})
        stream.ReadInt(*field);
    // Only a completely read record is judged; a read error is reported through StreamResult
    // instead. The members are already overwritten here, so after a refusal the object holds the
    // rejected values.
    if (stream.IsGood() && !IsPlausible(*this))
    {
        TraceLog("Weather: a damaged effect record (kind %d, id %d) is refused\n", kind, id);
        return 0;
    }
    return StreamResult(stream);
}

// Any change to the order or width of these writes must be mirrored in Load, because the fields
// carry no tags.
int CWeatherEffect::Save(CStream& stream)
{
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    if (archive == nullptr)
    {
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    stream.WriteByte(kind);
    for (int32_t field : {id, x, y, radius, fadeIn, full, fadeOut, intensity, power, heading, elevation})
        stream.WriteInt(field);
    archive->WriteObjectRef(owner);
    WriteTypeIdAsName(stream, missileType);
    stream.WriteInt(fadeOutStart).WriteInt(end).WriteByte(phase);
    for (int32_t field : {lastUpdateAge, age, nextUpdateAge, strength, overlap, driftX, driftY})
        stream.WriteInt(field);
    return StreamResult(stream);
}
