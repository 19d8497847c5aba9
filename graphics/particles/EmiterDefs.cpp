/*
 * Holds the curve name tables, the curve sampling and the binary form of emitter, particle and
 * pair definitions. Each Load reads its fields in exactly the order the matching Save writes them,
 * with no tags or field sizes in between, so a change to one must be made in the other. The stream
 * state is checked before each text and curve block, because their lengths come from the data.
 * Loading fills in names only; textures and meshes are attached later by CParticlesEmiter, and the
 * definitions release them when destroyed.
 */
#include "graphics/particles/EmiterDefs.h"

#include "core/CStream.h"
#include "core/TraceLog.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/services/CTextureService.h"

#include <algorithm>
#include <cstring>

// The position in the table matters: CParticlesEmiter::Scale treats the first three slots as the
// trajectories.
const char* const EmiterCurveNames[CurveSlotCount] = {
    "trajectoryX",     "trajectoryY",     "trajectoryZ",     "rotationAlpha", "rotationBeta",   "rotationPhi",
    "countMin",        "countMax",        "speedMulMin",     "speedMulMax",   "sizeMulMin",     "sizeMulMax",
    "timeMulMin",      "timeMulMax",      "budget",          "lightRange",    "lightIntensity", "lightColorR",
    "lightColorG",     "lightColorB",     "surfaceScaleX",   "surfaceScaleY", "surfaceScaleZ",  "sphereScaleOMin",
    "sphereScaleOMax", "sphereScaleWMin", "sphereScaleWMax",
};

// Here the trajectories take the first six slots, a minimum and a maximum per axis, which
// CParticlesEmiter::Scale relies on.
const char* const ParticleCurveNames[CurveSlotCount] = {
    "trajectoryXMin", "trajectoryXMax", "trajectoryYMin", "trajectoryYMax", "trajectoryZMin", "trajectoryZMax",
    "scaleX",         "scaleY",         "scaleZ",         "colorRMin",      "colorRMax",      "colorGMin",
    "colorGMax",      "colorBMin",      "colorBMax",      "colorAMin",      "colorAMax",      "rotationAlpha",
    "rotationBeta",   "rotationPhi",    "speedMulMin",    "speedMulMax",    "lightRange",     "lightIntensity",
    "lightColorR",    "lightColorG",    "lightColorB",
};

// Picks a sample without blending. With the flag clear, the step is the index and the last sample
// holds from then on: of three samples, step 7 gives the third. With the flag set, only the first
// two samples count, one for the start and one for every later step. An empty curve gives 0.
float SampleAtStep(const CCurveSamples& curve, int32_t flag, int32_t step)
{
    const auto count = static_cast<int32_t>(curve.samples.size());
    if (count == 0)
        return 0.0f;
    int32_t index = flag != 0 ? (step <= 0 ? 0 : 1) : step;
    index = std::clamp(index, 0, count - 1);
    return curve.samples[static_cast<size_t>(index)];
}

// Stretches the curve over a lifetime and blends linearly between neighbours. Five samples over a
// life of 10 put age 3 at 3 * 4 / 10 = 1.2, which is the second sample plus 0.2 of the way to the
// third.
float SampleAtAge(const CCurveSamples& curve, int32_t flag, int32_t age, int32_t life)
{
    const auto count = static_cast<int32_t>(curve.samples.size());
    if (count == 0)
        return 0.0f;
    const auto at = [&curve, count](int32_t index)
    {
        // Clamping lets callers ask for a neighbour past the end; a curve with one sample then
        // answers with that sample.
        return curve.samples[static_cast<size_t>(std::clamp(index, 0, count - 1))];
    };
    if (flag != 0)
        return at(age <= 0 ? 0 : 1);
    const int32_t last = count - 1;
    // One sample exists for each step from 0 to life, so the age is the index and no blending is
    // needed.
    if (life == last)
        return at(age);
    if (age < life)
    {
        // life > age >= 0 here, so the division is safe.
        const float p = static_cast<float>(std::max(age, 0)) * static_cast<float>(last) / static_cast<float>(life);
        const auto k = static_cast<int32_t>(p);
        const float fraction = p - static_cast<float>(k);
        if (fraction == 0.0f)
            return at(k);
        return at(k) + fraction * (at(k + 1) - at(k));
    }
    // From the end of life onwards the last sample holds.
    return at(last);
}

namespace
{

// Texts of the binary form: a 32-bit length counting the terminating zero, then the bytes. Longer texts do not fit
// the reader's buffer.
constexpr int32_t MaxStoredText = 512;

// Accepts a length of 0 as an empty text. A refused length also sets the stream to failure, so
// later state checks stop as well.
bool ReadText(CStream& stream, CStr& out)
{
    int32_t length = 0;
    stream.ReadInt(length);
    if (!stream.IsGood())
        return false;
    if (length < 0 || length > MaxStoredText)
    {
        TraceLog("Emitter mesh: a stored text of %d bytes is refused\n", length);
        stream.SetState(CStream::StateFailure);
        return false;
    }
    // One byte larger than the longest text, so the terminator written below fits even when 512
    // stored bytes do not end in zero.
    char buffer[MaxStoredText + 1] = {};
    if (length > 0 && (!stream.CheckCount(length, 1) || stream.read(buffer, length).GetState() != CStream::StateOk))
        return false;
    buffer[length] = '\0';
    out = buffer;
    return true;
}

// The length includes the terminating zero: "fire" is stored as 5, an empty text as 1, and 511
// characters is the most that fits. A text that is too long leaves the stream state untouched, so
// callers must heed the return value.
bool WriteText(CStream& stream, const CStr& text)
{
    const auto length = static_cast<int32_t>(std::strlen(text.c_str())) + 1;
    if (length > MaxStoredText)
    {
        TraceLog("Emitter mesh: a text of %d characters is too long for the binary form\n", length - 1);
        return false;
    }
    stream.WriteInt(length).write(text.c_str(), length);
    return stream.IsGood();
}

// Each curve is a count, its samples and one parameter; the flags of all curves follow together
// after the last curve.
bool ReadCurves(CStream& stream, CCurveSet& set)
{
    for (CCurveSamples& samples : set.samples)
    {
        int32_t count = 0;
        stream.ReadInt(count);
        if (!stream.IsGood())
            return false;
        // Checked against the remaining data at four bytes per sample, before the vector is sized
        // from the count.
        if (count < 0 || !stream.CheckCount(count, 4))
        {
            TraceLog("Emitter mesh: a curve of %d samples is refused\n", count);
            stream.SetState(CStream::StateFailure);
            return false;
        }
        samples.samples.assign(static_cast<size_t>(count), 0.0f);
        for (float& sample : samples.samples)
            stream.ReadFloat(sample);
        stream.ReadFloat(samples.parameter);
        if (!stream.IsGood())
            return false;
    }
    for (int32_t& flag : set.sampleFlags)
        stream.ReadInt(flag);
    return stream.IsGood();
}

bool WriteCurves(CStream& stream, const CCurveSet& set)
{
    for (const CCurveSamples& samples : set.samples)
    {
        stream.WriteInt(static_cast<int32_t>(samples.samples.size()));
        for (const float sample : samples.samples)
            stream.WriteFloat(sample);
        stream.WriteFloat(samples.parameter);
        if (!stream.IsGood())
            return false;
    }
    for (const int32_t flag : set.sampleFlags)
        stream.WriteInt(flag);
    return stream.IsGood();
}

// The stored order of the emitter's scales: values 1, 2, 3, 4, 15, 5 .. 14.
constexpr int32_t EmiterScaleOrder[CEmiterDef::ScaleCount] = {1, 2, 3, 4, 15, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
// The stored order of texAnim: values 1, 2, 3, 4, 5, 6, 9, 11, 7, 8, 10.
constexpr int32_t TexAnimOrder[CParticleDef::TexAnimCount] = {1, 2, 3, 4, 5, 6, 9, 11, 7, 8, 10};

// Scale values are numbered from 1, hence the index value - 1. A value lives either in the
// whole-number array or in the float array, and the entry of the other array is left alone.
template <class Def>
void ReadScale(CStream& stream, Def& def, int32_t value)
{
    if (Def::IsWholeScale(value))
        stream.ReadInt(def.scalesWhole[value - 1]);
    else
        stream.ReadFloat(def.scales[value - 1]);
}

// Has to make the same whole-or-float choice as ReadScale, or the value would be read back as the
// wrong type.
template <class Def>
void WriteScale(CStream& stream, const Def& def, int32_t value)
{
    if (Def::IsWholeScale(value))
        stream.WriteInt(def.scalesWhole[value - 1]);
    else
        stream.WriteFloat(def.scales[value - 1]);
}

} // namespace

CEmiterDef::~CEmiterDef()
{
    ReleaseMask();
}

// Clearing the pointer makes a repeated call harmless, which matters because LoadPlaneMask and the
// destructor both call this. The mask size is not reset here; LoadPlaneMask does that.
void CEmiterDef::ReleaseMask()
{
    if (planeMask != nullptr)
        TextureRelease(planeMask);
    planeMask = nullptr;
    planeMaskPoints.clear();
}

// On failure the fields read so far stay changed.
int CEmiterDef::Load(CStream& stream)
{
    // The first surface value is stored here, apart from the other two, which come after the mask
    // mode.
    stream.ReadFloat(time).ReadInt(coordinates).ReadInt(budgetType).ReadInt(surface[0]);
    for (float& value : sphere)
        stream.ReadFloat(value);
    for (float& value : cubic)
        stream.ReadFloat(value);
    stream.ReadInt(cubicFaces).ReadFloat(plane[0]).ReadFloat(plane[1]);
    if (!stream.IsGood() || !ReadText(stream, planeMaskName))
        return 0;
    stream.ReadInt(planeMaskMode).ReadInt(surface[1]).ReadInt(surface[2]).ReadInt(enableLight);
    // The fifth stored scale is value 15 and goes to index 14; the values from 5 on follow one
    // place later.
    for (const int32_t value : EmiterScaleOrder)
        ReadScale(stream, *this, value);
    if (!stream.IsGood() || !ReadCurves(stream, curves))
        return 0;
    for (int32_t& value : linkedMinMax)
        stream.ReadInt(value);
    stream.ReadInt(allTeselateZeroMask);
    return stream.IsGood() ? 1 : 0;
}

// A mask name that is too long makes this return 0 after the leading fields have already been
// written, so the stream is then incomplete.
int CEmiterDef::Save(CStream& stream) const
{
    stream.WriteFloat(time).WriteInt(coordinates).WriteInt(budgetType).WriteInt(surface[0]);
    for (const float value : sphere)
        stream.WriteFloat(value);
    for (const float value : cubic)
        stream.WriteFloat(value);
    stream.WriteInt(cubicFaces).WriteFloat(plane[0]).WriteFloat(plane[1]);
    if (!stream.IsGood() || !WriteText(stream, planeMaskName))
        return 0;
    stream.WriteInt(planeMaskMode).WriteInt(surface[1]).WriteInt(surface[2]).WriteInt(enableLight);
    for (const int32_t value : EmiterScaleOrder)
        WriteScale(stream, *this, value);
    if (!stream.IsGood() || !WriteCurves(stream, curves))
        return 0;
    for (const int32_t value : linkedMinMax)
        stream.WriteInt(value);
    stream.WriteInt(allTeselateZeroMask);
    return stream.IsGood() ? 1 : 0;
}

CParticleDef::~CParticleDef()
{
    ReleaseResources();
}

// Gives back one cache reference per list entry, so a mesh listed twice must have been fetched
// twice. Emptying the list and the pointer lets ResolveResources call this before filling them
// again.
void CParticleDef::ReleaseResources()
{
    for (CMesh* held : meshes)
        CMeshCache::Release(held);
    meshes.clear();
    if (particleTexture != nullptr)
        TextureRelease(particleTexture);
    particleTexture = nullptr;
}

// Reads only the names of the mesh and the texture; what the definition held before stays attached
// until ResolveResources releases it.
int CParticleDef::Load(CStream& stream)
{
    stream.ReadFloat(time).ReadInt(coordinates).ReadInt(type);
    if (!stream.IsGood() || !ReadText(stream, mesh))
        return 0;
    stream.ReadInt(faceKind).ReadFloat(faceSize).ReadFloat(faceWidth).ReadFloat(faceHeight);
    for (float& value : face)
        stream.ReadFloat(value);
    stream.ReadFloat(trail).ReadInt(trailKind);
    if (!stream.IsGood() || !ReadText(stream, texture))
        return 0;
    // The stored order differs from the array: the seventh stored number is value 9 and lands in
    // texAnim[8].
    for (const int32_t value : TexAnimOrder)
        stream.ReadInt(texAnim[value - 1]);
    stream.ReadInt(colorRandType).ReadInt(trajectory);
    for (float& value : gravity)
        stream.ReadFloat(value);
    stream.ReadInt(orientFlag).ReadInt(enableLight).ReadInt(disappearsOnGround);
    // Unlike the emitter's, these scales are stored in plain ascending order.
    for (int32_t value = 1; value <= ScaleCount; ++value)
        ReadScale(stream, *this, value);
    if (!stream.IsGood() || !ReadCurves(stream, curves))
        return 0;
    for (int32_t& value : linkedMinMax)
        stream.ReadInt(value);
    stream.ReadInt(allTeselateZeroMask).ReadInt(layer);
    return stream.IsGood() ? 1 : 0;
}

// The texture name follows the trail fields and the layer comes last, as Load expects.
int CParticleDef::Save(CStream& stream) const
{
    stream.WriteFloat(time).WriteInt(coordinates).WriteInt(type);
    if (!stream.IsGood() || !WriteText(stream, mesh))
        return 0;
    stream.WriteInt(faceKind).WriteFloat(faceSize).WriteFloat(faceWidth).WriteFloat(faceHeight);
    for (const float value : face)
        stream.WriteFloat(value);
    stream.WriteFloat(trail).WriteInt(trailKind);
    if (!stream.IsGood() || !WriteText(stream, texture))
        return 0;
    for (const int32_t value : TexAnimOrder)
        stream.WriteInt(texAnim[value - 1]);
    stream.WriteInt(colorRandType).WriteInt(trajectory);
    for (const float value : gravity)
        stream.WriteFloat(value);
    stream.WriteInt(orientFlag).WriteInt(enableLight).WriteInt(disappearsOnGround);
    for (int32_t value = 1; value <= ScaleCount; ++value)
        WriteScale(stream, *this, value);
    if (!stream.IsGood() || !WriteCurves(stream, curves))
        return 0;
    for (const int32_t value : linkedMinMax)
        stream.WriteInt(value);
    stream.WriteInt(allTeselateZeroMask).WriteInt(layer);
    return stream.IsGood() ? 1 : 0;
}

// The indices are taken as stored, even when out of range; CParticlesEmiter::IsUsable rejects such
// pairs later.
int CPairParticleEmiter::Load(CStream& stream)
{
    stream.ReadInt(EmiterIndex).ReadInt(ParticleIndex).ReadFloat(time).ReadInt(loopMode).ReadInt(loopCount);
    stream.ReadFloat(loopPause).ReadInt(randomPhase);
    // Not part of the stored form, so every loaded pair starts with it set to 1.
    drawParticleEmiter = 1;
    return stream.IsGood() ? 1 : 0;
}

// Leaves out drawParticleEmiter, so a changed value does not survive saving and loading.
int CPairParticleEmiter::Save(CStream& stream) const
{
    stream.WriteInt(EmiterIndex).WriteInt(ParticleIndex).WriteFloat(time).WriteInt(loopMode).WriteInt(loopCount);
    stream.WriteFloat(loopPause).WriteInt(randomPhase);
    return stream.IsGood() ? 1 : 0;
}
