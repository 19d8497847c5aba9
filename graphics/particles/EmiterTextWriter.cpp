/*
 * Turns the in-memory definitions of an emitter mesh into indented text by appending lines to one
 * string. WriteEmiterText drives the work: it writes the header block, opens the main block and
 * hands emitters, particles and pairs to their own writers. Those writers choose which lines to
 * put out from the values of the definition, and ask RequiredEmiterSlots or RequiredParticleSlots
 * which curves go with the same values. A change to such a condition therefore has to be made both
 * in the line writer and in the matching slot function.
 */
#include "graphics/particles/EmiterTextWriter.h"

#include "graphics/particles/CParticlesEmiter.h"

#include <cstdio>
#include <string>

namespace
{

// Nine significant digits are enough to tell any two floats apart, so the printed decimal converts
// back to the same float. Fewer digits would let neighbouring values merge.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string Number(int32_t value)
{
    return std::to_string(value);
}

// Indents by four spaces per depth and ends the line, so callers pass text without a newline.
void Line(std::string& out, int32_t depth, const std::string& text)
{
    out.append(static_cast<size_t>(depth) * 4, ' ');
    out += text;
    out += '\n';
}

// An empty comment yields no line at all, not a bare keyword.
void Comment(std::string& out, int32_t depth, const CStr& comment)
{
    if (!comment.IsEmpty())
        Line(out, depth, std::string("comment ") + comment.c_str());
}

// Puts out two blocks per slot, in the order of the slots list: the control points, then the
// samples taken from the curve. The slot number indexes curves, samples, sampleFlags and names
// alike, so the name table must keep the slot order.
void Curves(std::string& out, int32_t depth, const CCurveSet& set, const char* const (&names)[CurveSlotCount],
            const std::vector<int32_t>& slots)
{
    for (const int32_t slot : slots)
    {
        // The count is cast to int32_t because a size_t argument would be ambiguous between the
        // two Number overloads. A curve without points still gets its header with count 0 and an
        // empty pair of braces.
        const CCurve& curve = set.curves[slot];
        Line(out, depth,
             "curve " + Number(static_cast<int32_t>(curve.points.size())) + " " + Number(curve.parameter) + " " +
                 names[slot]);
        Line(out, depth, "{");
        Comment(out, depth + 1, curve.comment);
        for (const CCurvePoint& point : curve.points)
        {
            const float* v = point.values;
            Line(out, depth + 1, Number(v[0]) + ", " + Number(v[1]) + ", " + Number(v[2]) + ", " + Number(v[3]));
        }
        Line(out, depth, "}");
        const CCurveSamples& samples = set.samples[slot];
        Line(out, depth,
             "teselate " + Number(static_cast<int32_t>(samples.samples.size())) + " " + Number(set.sampleFlags[slot]) +
                 " " + Number(samples.parameter) + " " + names[slot]);
        Line(out, depth, "{");
        for (const float sample : samples.samples)
            Line(out, depth + 1, Number(sample));
        Line(out, depth, "}");
    }
}

// Scale numbers start at 1 while the arrays start at 0, so scale 3 is read from index 2.
// IsWholeScale takes the number, not the index, and decides whether the integer or the float array
// holds the value.
template <class Def>
std::string Scales(const Def& def)
{
    std::string text;
    for (int32_t value = 1; value <= Def::ScaleCount; ++value)
    {
        if (value > 1)
            text += ", ";
        text += Def::IsWholeScale(value) ? Number(def.scalesWhole[value - 1]) : Number(def.scales[value - 1]);
    }
    return text;
}

std::string Linked(const int32_t* values, int32_t count)
{
    std::string text;
    for (int32_t i = 0; i < count; ++i)
        text += (i > 0 ? ", " : "") + Number(values[i]);
    return text;
}

// Both ends are included, so this relies on the slots between first and last being consecutive
// numbers that belong together. A new slot placed inside such a run becomes required with it.
void Range(std::vector<int32_t>& slots, int32_t first, int32_t last)
{
    for (int32_t slot = first; slot <= last; ++slot)
        slots.push_back(slot);
}

void WriteEmiter(std::string& out, const CEmiterDef& def)
{
    Line(out, 1, std::string("Emiter ") + def.name.c_str());
    Line(out, 1, "{");
    Comment(out, 2, def.comment);
    Line(out, 2, "time " + Number(def.time));
    Line(out, 2, "coordinates " + Number(def.coordinates));
    Line(out, 2, "budgetType " + Number(def.budgetType));
    Line(out, 2, "surface " + Number(def.surface[0]) + ", " + Number(def.surface[1]) + ", " + Number(def.surface[2]));
    // The surface kind selects one shape line; a kind other than these three gets none.
    // RequiredEmiterSlots tests the same value, which keeps the scale curves in step with the
    // shape line.
    if (def.surface[0] == CEmiterDef::SurfaceSphere)
    {
        std::string text = "sphere ";
        for (int32_t i = 0; i < 5; ++i)
            text += (i > 0 ? ", " : "") + Number(def.sphere[i]);
        Line(out, 2, text);
    }
    else if (def.surface[0] == CEmiterDef::SurfaceCubic)
        Line(out, 2,
             "cubic " + Number(def.cubic[0]) + ", " + Number(def.cubic[1]) + ", " + Number(def.cubic[2]) + ", " +
                 Number(def.cubicFaces));
    else if (def.surface[0] == CEmiterDef::SurfacePlane)
        Line(out, 2,
             "plane " + Number(def.plane[0]) + ", " + Number(def.plane[1]) + ", " + Number(def.planeMaskMode) + " " +
                 def.planeMaskName.c_str());
    Line(out, 2, "enableLight " + Number(def.enableLight));
    Line(out, 2, "scales " + Scales(def));
    Line(out, 2, "linkedMinMax " + Linked(def.linkedMinMax, CEmiterDef::LinkedCount));
    Line(out, 2, "allTeselateZeroMask " + Number(def.allTeselateZeroMask));
    Curves(out, 2, def.curves, EmiterCurveNames, RequiredEmiterSlots(def));
    Line(out, 1, "}");
}

void WriteParticle(std::string& out, const CParticleDef& def)
{
    Line(out, 1, std::string("Particle ") + def.name.c_str());
    Line(out, 1, "{");
    Comment(out, 2, def.comment);
    Line(out, 2, "time " + Number(def.time));
    Line(out, 2, "coordinates " + Number(def.coordinates));
    Line(out, 2, "type " + Number(def.type));
    // A mesh particle has just its mesh name here. The other types share the texture and texAnim
    // lines and differ in the line before them.
    if (def.type == CParticleDef::TypeMesh)
        Line(out, 2, std::string("mesh ") + def.mesh.c_str());
    else
    {
        if (def.type == CParticleDef::TypeTrail)
            Line(out, 2, "trail " + Number(def.trail) + ", " + Number(def.trailKind));
        else
        {
            std::string text = "face " + Number(def.faceKind) + ", " + Number(def.face[0]) + ", " +
                               Number(def.face[1]) + ", " + Number(def.face[2]) + ", ";
            // Kind 0 ends the line with one size, any other kind with width and height, so the
            // line carries five or six values. The whole joined pair belongs to the second arm of
            // the conditional.
            text += def.faceKind == 0 ? Number(def.faceSize) : Number(def.faceWidth) + ", " + Number(def.faceHeight);
            Line(out, 2, text);
        }
        Line(out, 2, std::string("texture ") + def.texture.c_str());
        Line(out, 2, "texAnim " + Linked(def.texAnim, CParticleDef::TexAnimCount));
    }
    // orientFlag is written in either case but moves: it follows the 1 on the trajectory line, or
    // else closes the gravity line. That is why the loop leaves a comma after every gravity value,
    // the last included.
    if (def.trajectory == 1)
        Line(out, 2, "trajectory 1, " + Number(def.orientFlag));
    else
    {
        Line(out, 2, "trajectory " + Number(def.trajectory));
        std::string text = "gravity ";
        for (const float value : def.gravity)
            text += Number(value) + ", ";
        Line(out, 2, text + Number(def.orientFlag));
    }
    Line(out, 2, "enableLight " + Number(def.enableLight));
    Line(out, 2, "disappearsOnGround " + Number(def.disappearsOnGround));
    Line(out, 2, "colorRandType " + Number(def.colorRandType));
    Line(out, 2, "scales " + Scales(def));
    Line(out, 2, "linkedMinMax " + Linked(def.linkedMinMax, CParticleDef::LinkedCount));
    Line(out, 2, "allTeselateZeroMask " + Number(def.allTeselateZeroMask));
    Line(out, 2, "layer " + Number(def.layer));
    Curves(out, 2, def.curves, ParticleCurveNames, RequiredParticleSlots(def));
    Line(out, 1, "}");
}

void WritePair(std::string& out, const CPairParticleEmiter& pair)
{
    Line(out, 1, std::string("PairParticleEmiter ") + pair.name.c_str());
    Line(out, 1, "{");
    Comment(out, 2, pair.comment);
    Line(out, 2, "EmiterIndex " + Number(pair.EmiterIndex));
    Line(out, 2, std::string("Emiter ") + pair.emiterName.c_str());
    Line(out, 2, "ParticleIndex " + Number(pair.ParticleIndex));
    Line(out, 2, std::string("Particle ") + pair.particleName.c_str());
    Line(out, 2, "time " + Number(pair.time));
    // With mode 0 the count, phase and pause are left out, so whatever values they hold do not
    // reach the text.
    if (pair.loopMode == 0)
        Line(out, 2, "loopedEmission 0");
    else
        Line(out, 2,
             "loopedEmission " + Number(pair.loopMode) + ", " + Number(pair.loopCount) + ", " +
                 Number(pair.randomPhase) + ", " + Number(pair.loopPause));
    Line(out, 2, "drawParticleEmiter " + Number(pair.drawParticleEmiter));
    Line(out, 1, "}");
}

} // namespace

// The conditions mirror what CreateParticle samples: the budget curve when budgetType is not 0,
// and the scale curves of the surface in use. Sampling a slot under a new condition there means
// listing it here too.
std::vector<int32_t> RequiredEmiterSlots(const CEmiterDef& def)
{
    std::vector<int32_t> slots;
    Range(slots, EmiterTrajectoryX, EmiterTimeMulMax);
    if (def.budgetType != 0)
        slots.push_back(EmiterBudget);
    if (def.enableLight != 0)
        Range(slots, EmiterLightRange, EmiterLightColorB);
    // A sphere needs the three surface scales and its angle limits, a cubic surface the three
    // scales, and a plane just X and Y as it has no height.
    if (def.surface[0] == CEmiterDef::SurfaceSphere)
        Range(slots, EmiterSurfaceScaleX, EmiterSphereScaleWMax);
    else if (def.surface[0] == CEmiterDef::SurfaceCubic)
        Range(slots, EmiterSurfaceScaleX, EmiterSurfaceScaleZ);
    else if (def.surface[0] == CEmiterDef::SurfacePlane)
        Range(slots, EmiterSurfaceScaleX, EmiterSurfaceScaleY);
    return slots;
}

std::vector<int32_t> RequiredParticleSlots(const CParticleDef& def)
{
    std::vector<int32_t> slots;
    // Trajectory 1 moves the particle along curves, so it needs the trajectory slots; the other
    // trajectories need the speed multipliers further down instead.
    if (def.trajectory == 1)
        Range(slots, ParticleTrajectoryXMin, ParticleTrajectoryZMax);
    Range(slots, ParticleScaleX, ParticleColorAMax);
    if (def.orientFlag == 0)
        slots.push_back(ParticleRotationAlpha);
    // The beta rotation is always required. Testing orientFlag twice around it keeps the slots in
    // the order alpha, beta, phi.
    slots.push_back(ParticleRotationBeta);
    if (def.orientFlag == 0)
        slots.push_back(ParticleRotationPhi);
    if (def.trajectory != 1)
        Range(slots, ParticleSpeedMulMin, ParticleSpeedMulMax);
    if (def.enableLight != 0)
        Range(slots, ParticleLightRange, ParticleLightColorB);
    return slots;
}

// The first block holds nothing but the version; the second, which carries the mesh name, holds
// the definitions.
std::string WriteEmiterText(const CParticlesEmiter& mesh)
{
    std::string out;
    Line(out, 0, "ParticlesEmiter");
    Line(out, 0, "{");
    Line(out, 1, "version " + Number(static_cast<int32_t>(mesh.m_wTextVersion)));
    Line(out, 0, "}");
    Line(out, 0, std::string("ParticlesEmiter ") + mesh.name.c_str());
    Line(out, 0, "{");
    Comment(out, 1, mesh.comment);
    // The lists hold pointers that are dereferenced without a test, so none of them may be null.
    // Their order must be kept, because pairs refer to emitters and particles by index as well as
    // by name.
    for (const auto& emiter : mesh.emitters)
        WriteEmiter(out, *emiter);
    for (const auto& particle : mesh.particles)
        WriteParticle(out, *particle);
    for (const auto& pair : mesh.pairs)
        WritePair(out, *pair);
    Line(out, 1, "gameRate " + Number(mesh.gameRate));
    Line(out, 0, "}");
    return out;
}
