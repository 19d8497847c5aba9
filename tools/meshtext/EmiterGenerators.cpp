/*
 * Builds four demo particle effects (fire, sparks, ribbon, scorch) as emitter meshes in memory and
 * writes them out as text, together with the two pictures their particles name. MakeEmiterText
 * picks a builder by kind; the builder adds an emitter, a particle and the pair that joins them,
 * and the finished mesh goes to the text writer. Within a builder the fields come first, because
 * the definition itself is what the required curve slots are asked from, then FillSlots, then
 * ColoursToUnit on the particle's curves. Loading and binary saving are passed on to the mesh pack
 * functions, and IsEmiterText tells from the first line whether a text is of this sort.
 */
#include "tools/meshtext/EmiterGenerators.h"

#include "graphics/meshes/CMesh.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/EmiterTextWriter.h"
#include "graphics/services/CTextureFrame.h"
#include "tools/meshtext/DemoMeshes.h"
#include "tools/meshtext/MeshPack.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>

namespace
{

constexpr int32_t EmiterSamples = 21;   // over an emission run
constexpr int32_t ParticleSamples = 11; // over a particle's life

// A curve of `count` samples of f over 0..1, with its two end points as control points.
void SetCurve(CCurveSet& set, int32_t slot, int32_t count, const std::function<float(float)>& f)
{
    // The slot indexes curves and samples alike and is not range-checked here. Both lists are
    // cleared before filling, so setting a slot again replaces its curve.
    CCurve& curve = set.curves[slot];
    curve.points.clear();
    // The control points keep just f(0) and f(1), unrounded; the shape in between lives in the
    // samples alone. A full sine wave therefore has two control points near 0, and its swing shows
    // up in the samples.
    for (const float t : {0.0f, 1.0f})
    {
        CCurvePoint point;
        point.values[0] = t;
        point.values[1] = f(t);
        curve.points.push_back(point);
    }
    CCurveSamples& samples = set.samples[slot];
    samples.samples.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        // Dividing by count - 1 puts the last sample exactly at 1: with 21 samples, i = 5 gives
        // 0.25 and i = 20 gives 1. A count of 1 would divide by zero, so it takes f(0) instead,
        // and a count of 0 leaves the list empty.
        const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        // Rounded to 1/1000 so that the text reads as it was meant.
        samples.samples.push_back(std::round(f(t) * 1000.0f) / 1000.0f);
    }
}

// The fallback curve of FillSlots: it ignores its argument and gives 0 over the whole run.
float Constant(float)
{
    return 0.0f;
}

// A curve that keeps one value over its whole run.
std::function<float(float)> Flat(float value)
{
    // The value is captured by copy, so the returned function stays valid after Flat has ended.
    return [value](float)
    {
        return value;
    };
}

// The colour curves below are written in 0..255 for reading; the drawing takes colours in 0..1 (it scales them by 255
// itself), so they are stored divided.
void ColoursToUnit(CCurveSet& set)
{
    // Relies on the colour slots being numbered without a gap from the red minimum to the alpha
    // maximum, so alpha is scaled too. Run it once per set, after FillSlots: 150 becomes 0.588,
    // but a second pass would turn a 1.0 made from 255 into 0.004.
    for (int32_t slot = ParticleColorRMin; slot <= ParticleColorAMax; ++slot)
    {
        // values[0] is the position along the run and stays as it is; values[1] is the colour and
        // is scaled.
        for (CCurvePoint& point : set.curves[slot].points)
            point.values[1] = std::round(point.values[1] / 255.0f * 1000.0f) / 1000.0f;
        for (float& sample : set.samples[slot].samples)
            sample = std::round(sample / 255.0f * 1000.0f) / 1000.0f;
    }
}

// Every required slot gets a curve: those named in `curves`, the others 0.
void FillSlots(CCurveSet& set, const std::vector<int32_t>& slots, int32_t count,
               const std::function<std::function<float(float)>(int32_t)>& curves)
{
    // The slot list decides what is stored: a curve offered for a slot outside the list is never
    // asked for, and slots outside the list keep what they had.
    for (const int32_t slot : slots)
    {
        std::function<float(float)> f = curves(slot);
        // An empty std::function throws when it is called, so a slot without a curve must be given
        // Constant before SetCurve samples it.
        SetCurve(set, slot, count, f ? f : Constant);
    }
}

// Joins the first emitter with the first particle, by index and by the text "0" rather than by
// their own names such as "Flames". A builder must therefore put the emitter and particle it means
// at the front of a mesh's lists.
TRefHolder<CPairParticleEmiter> Pair(const char* name, int32_t loopMode, int32_t loopCount, float pause)
{
    TRefHolder<CPairParticleEmiter> pair;
    pair.Adopt(new CPairParticleEmiter);
    pair->name = name;
    pair->emiterName = "0";
    pair->particleName = "0";
    pair->EmiterIndex = 0;
    pair->ParticleIndex = 0;
    pair->loopMode = loopMode;
    pair->loopCount = loopCount;
    pair->loopPause = pause;
    return pair;
}

// Adds to the mesh it is given without clearing it, so it expects empty lists: Pair refers to
// entry 0 of each.
void MakeFire(CParticlesEmiter& mesh)
{
    mesh.name = "Fire";
    mesh.comment = "a burning patch: flame faces rising from a low sphere";
    TRefHolder<CEmiterDef> emiter;
    emiter.Adopt(new CEmiterDef);
    emiter->name = "Flames";
    emiter->time = 2.0f;
    emiter->surface[0] = CEmiterDef::SurfaceSphere;
    emiter->sphere[0] = 1.0f;
    emiter->sphere[1] = 1.0f;
    emiter->sphere[2] = 0.3f;
    emiter->sphere[3] = 0.0f;
    emiter->sphere[4] = 1.0f;
    emiter->scales[0] = 1.0f;
    emiter->scales[1] = 1.0f;
    emiter->scales[2] = 1.0f;
    emiter->scalesWhole[3] = 1;
    emiter->linkedMinMax[0] = 1;
    // The fire lights the ground around it, three cells far, flickering.
    emiter->enableLight = 1;
    // The required slots are worked out from the definition as it stands here, so the surface, the
    // linking and the light switch have to be set before this call. A setting changed later would
    // not bring its curves with it.
    FillSlots(emiter->curves, RequiredEmiterSlots(*emiter), EmiterSamples,
              [](int32_t slot) -> std::function<float(float)>
              {
                  switch (slot)
                  {
                      case EmiterLightRange:
                          // 768 is three cells of 256 units, the reach named above.
                          return Flat(768.0f);
                      case EmiterLightIntensity:
                          return [](float t)
                          {
                              // 25.132741 is 8 pi, so the light makes four waves in one run, each
                              // covered by five sample steps. The value swings between 0.7 and 1.0
                              // in the formula; the stored samples of a wave are 0.85, 0.993,
                              // 0.938, 0.762 and 0.707. Many more waves would need more samples to
                              // show.
                              return 0.85f + 0.15f * std::sin(25.132741f * t);
                          };
                      case EmiterLightColorR:
                          // Stored as written, in 0..255, because ColoursToUnit is run on the
                          // particle's curves and not on the emitter's.
                          return Flat(255.0f);
                      case EmiterLightColorG:
                          return Flat(150.0f);
                      case EmiterLightColorB:
                          return Flat(60.0f);
                      case EmiterCountMin:
                          return [](float t)
                          {
                              // One sine wave per run: 1.5 at a quarter, 0.5 at three quarters,
                              // and so below the maximum of 2 throughout. It starts and ends at 1,
                              // so the endless loop shows no jump where one run meets the next.
                              return 1.0f + 0.5f * std::sin(6.2831853f * t);
                          };
                      case EmiterCountMax:
                          return Flat(2.0f);
                      case EmiterSpeedMulMin:
                      case EmiterSizeMulMin:
                      case EmiterTimeMulMin:
                          // Together with the 1.2 of the maximum slots this gives a band of 20
                          // percent either way around 1, so that the flames do not look alike.
                          return Flat(0.8f);
                      case EmiterSpeedMulMax:
                      case EmiterSizeMulMax:
                      case EmiterTimeMulMax:
                          return Flat(1.2f);
                      case EmiterSurfaceScaleX:
                      case EmiterSurfaceScaleY:
                          return Flat(96.0f);
                      case EmiterSurfaceScaleZ:
                          // A sixth of the 96 used for X and Y, which flattens the sphere into the
                          // low patch the flames rise from.
                          return Flat(16.0f);
                      case EmiterSphereScaleOMax:
                      case EmiterSphereScaleWMax:
                          return Flat(1.0f);
                      default:
                          // nullptr turns into an empty function, which FillSlots replaces with
                          // the zero curve. The other lambdas in the builders end the same way.
                          return nullptr;
                  }
              });
    mesh.emitters.push_back(emiter);

    TRefHolder<CParticleDef> flame;
    flame.Adopt(new CParticleDef);
    flame->name = "Flame";
    flame->time = 1.2f;
    flame->type = 1;
    flame->faceKind = 0;
    // Face sizes are in cells (positions and trajectories in 1/256 cell).
    flame->faceSize = 0.75f;
    flame->texture = "FlameAtlas.tex";
    // 16 frames of the 4 x 4 atlas played once over the life.
    flame->texAnim[0] = 1;
    // These numbers must fit the grid FlameAtlas paints: 4 x 4 cells holding frames 0 to 15.
    // Change the two together.
    flame->texAnim[1] = 0;
    flame->texAnim[2] = 15;
    flame->texAnim[3] = 4;
    flame->texAnim[4] = 4;
    // Value 1 goes with the trajectory curves given below; the three builders that set 0 name
    // none.
    flame->trajectory = 1;
    flame->orientFlag = 1;
    flame->colorRandType = 1;
    flame->scales[0] = 1.0f;
    flame->scales[1] = 1.0f;
    flame->scales[2] = 1.0f;
    flame->scalesWhole[3] = 1;
    flame->layer = 2;
    FillSlots(flame->curves, RequiredParticleSlots(*flame), ParticleSamples,
              [](int32_t slot) -> std::function<float(float)>
              {
                  switch (slot)
                  {
                      case ParticleTrajectoryXMin:
                      case ParticleTrajectoryYMin:
                          return [](float t)
                          {
                              // The minimum and maximum start together at 0 and part to -12 and
                              // 12, so a flame begins at its birth point and drifts sideways by at
                              // most about 0.05 cell.
                              return -12.0f * t;
                          };
                      case ParticleTrajectoryXMax:
                      case ParticleTrajectoryYMax:
                          return [](float t)
                          {
                              return 12.0f * t;
                          };
                      case ParticleTrajectoryZMin:
                          return [](float t)
                          {
                              // The end height lies between 160 and 220 units, about 0.63 to 0.86
                              // cell.
                              return 160.0f * t;
                          };
                      case ParticleTrajectoryZMax:
                          return [](float t)
                          {
                              return 220.0f * t;
                          };
                      case ParticleScaleX:
                      case ParticleScaleY:
                      case ParticleScaleZ:
                          return [](float t)
                          {
                              // Falls to 0.4, which takes the 0.75 cell face down to 0.3 cell at
                              // the end of its life.
                              return 1.0f - 0.6f * t;
                          };
                      case ParticleColorRMin:
                      case ParticleColorRMax:
                          return Flat(255.0f);
                      case ParticleColorGMin:
                          return [](float t)
                          {
                              // Green drops from 160 to 60 here and from 210 to 90 in the maximum,
                              // while red stays full and blue runs out, so a flame turns from
                              // yellow-orange to red.
                              return 160.0f - 100.0f * t;
                          };
                      case ParticleColorGMax:
                          return [](float t)
                          {
                              return 210.0f - 120.0f * t;
                          };
                      case ParticleColorBMin:
                      case ParticleColorBMax:
                          return [](float t)
                          {
                              return 60.0f * (1.0f - t);
                          };
                      case ParticleColorAMin:
                          return [](float t)
                          {
                              // Both alpha curves reach 0 at the end of life, so a flame fades out
                              // instead of vanishing at once.
                              return 200.0f * (1.0f - t);
                          };
                      case ParticleColorAMax:
                          return [](float t)
                          {
                              return 255.0f * (1.0f - t);
                          };
                      default:
                          return nullptr;
                  }
              });
    // Must follow FillSlots, since it rescales the curves that are already stored.
    ColoursToUnit(flame->curves);
    mesh.particles.push_back(flame);
    mesh.pairs.push_back(Pair("Burning", CPairParticleEmiter::LoopEndless, 1, 0.0f));
}

void MakeSparks(CParticlesEmiter& mesh)
{
    mesh.name = "Sparks";
    mesh.comment = "a shower of sparks from a point, three bursts";
    TRefHolder<CEmiterDef> emiter;
    emiter.Adopt(new CEmiterDef);
    emiter->name = "Burst";
    emiter->time = 0.5f;
    emiter->surface[0] = CEmiterDef::SurfacePoint;
    emiter->scales[0] = 1.0f;
    emiter->scales[1] = 1.0f;
    emiter->scales[2] = 1.0f;
    emiter->scalesWhole[3] = 1;
    FillSlots(emiter->curves, RequiredEmiterSlots(*emiter), EmiterSamples,
              [](int32_t slot) -> std::function<float(float)>
              {
                  switch (slot)
                  {
                      case EmiterRotationBeta:
                          return Flat(64.0f);
                      case EmiterCountMin:
                          return [](float t)
                          {
                              // The count runs from 6 to 10 at the start down to 0 at the end;
                              // halfway it is 3 to 5. This falling rate is what makes each run
                              // look like a burst.
                              return 6.0f * (1.0f - t);
                          };
                      case EmiterCountMax:
                          return [](float t)
                          {
                              return 10.0f * (1.0f - t);
                          };
                      case EmiterSpeedMulMin:
                      case EmiterSizeMulMin:
                      case EmiterTimeMulMin:
                          // A wider band than the fire's, 0.7 to 1.3, so the sparks scatter more
                          // unevenly.
                          return Flat(0.7f);
                      case EmiterSpeedMulMax:
                      case EmiterSizeMulMax:
                      case EmiterTimeMulMax:
                          return Flat(1.3f);
                      default:
                          return nullptr;
                  }
              });
    mesh.emitters.push_back(emiter);

    TRefHolder<CParticleDef> spark;
    spark.Adopt(new CParticleDef);
    spark->name = "Spark";
    spark->time = 0.8f;
    spark->coordinates = 1;
    spark->type = 1;
    spark->faceKind = 1;
    spark->faceWidth = 0.125f;
    spark->faceHeight = 0.125f;
    spark->texture = "ParticleSoft.tex";
    spark->trajectory = 0;
    // Horizontal and vertical start speeds, their spread, the pull down, the drag, the bounce; oriented.
    const float gravity[7] = {24.0f, 48.0f, 12.0f, 0.0f, 6.0f, 0.02f, 0.3f};
    // Copies all seven floats at once, because sizeof is taken of the local array itself. The
    // member must have room for as many, and the order of the values is the one listed above.
    std::memcpy(spark->gravity, gravity, sizeof gravity);
    spark->orientFlag = 1;
    spark->disappearsOnGround = 1;
    spark->scales[0] = 1.0f;
    spark->scales[1] = 1.0f;
    spark->scales[2] = 1.0f;
    spark->scalesWhole[3] = 1;
    spark->layer = 3;
    FillSlots(spark->curves, RequiredParticleSlots(*spark), ParticleSamples,
              [](int32_t slot) -> std::function<float(float)>
              {
                  switch (slot)
                  {
                      case ParticleScaleX:
                      case ParticleScaleY:
                      case ParticleScaleZ:
                          return [](float t)
                          {
                              // Falls to 0.2, so a spark of 0.125 cell ends at 0.025 cell.
                              return 1.0f - 0.8f * t;
                          };
                      case ParticleColorRMin:
                      case ParticleColorRMax:
                          return Flat(255.0f);
                      case ParticleColorGMin:
                      case ParticleColorGMax:
                          return [](float t)
                          {
                              // Minimum and maximum share this curve, so the sparks all take the
                              // same colour path, from pale yellow to orange as green and blue
                              // fall.
                              return 230.0f - 130.0f * t;
                          };
                      case ParticleColorBMin:
                      case ParticleColorBMax:
                          return [](float t)
                          {
                              return 120.0f * (1.0f - t);
                          };
                      case ParticleColorAMin:
                      case ParticleColorAMax:
                          return [](float t)
                          {
                              // The square holds the spark bright for longer: halfway through its
                              // life alpha is still about 191, where a straight line would give
                              // 128. It still ends at 0.
                              return 255.0f * (1.0f - t * t);
                          };
                      case ParticleSpeedMulMin:
                          // The particle's own speed band, apart from the emitter's 0.7 to 1.3
                          // above.
                          return Flat(0.8f);
                      case ParticleSpeedMulMax:
                          return Flat(1.2f);
                      default:
                          return nullptr;
                  }
              });
    ColoursToUnit(spark->curves);
    mesh.particles.push_back(spark);
    // The counted loop plays the half-unit run three times, with a pause of 0.25; this is where
    // the three bursts come from.
    mesh.pairs.push_back(Pair("Bursts", CPairParticleEmiter::LoopCounted, 3, 0.25f));
}

// A ribbon drawn behind a point that circles at a changing height: trail particles that stay where they were born.
void MakeRibbon(CParticlesEmiter& mesh)
{
    mesh.name = "Ribbon";
    mesh.comment = "a ribbon trail behind a point circling and bobbing";
    TRefHolder<CEmiterDef> emiter;
    emiter.Adopt(new CEmiterDef);
    emiter->name = "Circler";
    emiter->time = 2.0f;
    emiter->surface[0] = CEmiterDef::SurfacePoint;
    emiter->scales[0] = 1.0f;
    emiter->scales[1] = 1.0f;
    emiter->scales[2] = 1.0f;
    emiter->scalesWhole[3] = 1;
    emiter->linkedMinMax[0] = 1;
    FillSlots(emiter->curves, RequiredEmiterSlots(*emiter), EmiterSamples,
              [](int32_t slot) -> std::function<float(float)>
              {
                  switch (slot)
                  {
                      // A closed circle of 1.5 cells: a run ends where it began.
                      case EmiterTrajectoryX:
                          return [](float t)
                          {
                              return 384.0f * std::sin(6.2831853f * t);
                          };
                      case EmiterTrajectoryY:
                          return [](float t)
                          {
                              // Taking off 384 moves the circle so that it starts at the origin:
                              // with X, the point goes from (0, 0) through (384, -384) and (0,
                              // -768) back to (0, 0). The centre is (0, -384).
                              return 384.0f * std::cos(6.2831853f * t) - 384.0f;
                          };
                      case EmiterTrajectoryZ:
                          return [](float t)
                          {
                              // 12.566371 is 4 pi, so the point bobs twice per lap, between 96 and
                              // 224. A whole number of waves is needed for the height to match
                              // where the endless loop joins.
                              return 160.0f + 64.0f * std::sin(12.566371f * t);
                          };
                      case EmiterCountMin:
                          // There is no case for the maximum count; if that slot is listed as
                          // required, FillSlots stores zeros in it.
                          return Flat(1.0f);
                      case EmiterSpeedMulMin:
                      case EmiterSizeMulMin:
                      case EmiterTimeMulMin:
                      case EmiterSpeedMulMax:
                      case EmiterSizeMulMax:
                      case EmiterTimeMulMax:
                          // With minimum and maximum both 1 the nodes do not differ in speed, size
                          // or lifetime, which keeps the ribbon even.
                          return Flat(1.0f);
                      default:
                          return nullptr;
                  }
              });
    mesh.emitters.push_back(emiter);

    TRefHolder<CParticleDef> node;
    node.Adopt(new CParticleDef);
    node->name = "Node";
    // Against the emitter's 2.0 for one lap, a life of 0.8 leaves a ribbon covering about 40
    // percent of the circle. A life longer than the lap would make the ribbon overlap itself.
    node->time = 0.8f;
    node->coordinates = 1;
    node->type = CParticleDef::TypeTrail;
    node->trail = 0.15f; // half the ribbon's width, in cells
    node->trailKind = 1;
    node->texture = "ParticleSoft.tex";
    node->trajectory = 0;
    node->scales[0] = 1.0f;
    node->scales[1] = 1.0f;
    node->scales[2] = 1.0f;
    node->scalesWhole[3] = 1;
    node->layer = 3;
    FillSlots(node->curves, RequiredParticleSlots(*node), ParticleSamples,
              [](int32_t slot) -> std::function<float(float)>
              {
                  switch (slot)
                  {
                      case ParticleScaleX:
                      case ParticleScaleY:
                      case ParticleScaleZ:
                          return [](float t)
                          {
                              // Older nodes are smaller, down to 0.3, so the ribbon tapers towards
                              // its tail.
                              return 1.0f - 0.7f * t;
                          };
                      case ParticleColorRMin:
                      case ParticleColorRMax:
                          return [](float t)
                          {
                              // Red climbs from 120 to 220 under steady green and blue, so the
                              // ribbon pales from light blue towards white as it ages.
                              return 120.0f + 100.0f * t;
                          };
                      case ParticleColorGMin:
                      case ParticleColorGMax:
                          return Flat(200.0f);
                      case ParticleColorBMin:
                      case ParticleColorBMax:
                          return Flat(255.0f);
                      case ParticleColorAMin:
                      case ParticleColorAMax:
                          return [](float t)
                          {
                              return 255.0f * (1.0f - t);
                          };
                      case ParticleSpeedMulMin:
                      case ParticleSpeedMulMax:
                          return Flat(1.0f);
                      default:
                          return nullptr;
                  }
              });
    ColoursToUnit(node->curves);
    mesh.particles.push_back(node);
    mesh.pairs.push_back(Pair("Circling", CPairParticleEmiter::LoopEndless, 1, 0.0f));
}

// Dark scorch marks laid on the ground around a point, growing and fading.
void MakeScorch(CParticlesEmiter& mesh)
{
    mesh.name = "Scorch";
    mesh.comment = "scorch marks on the ground that spread and fade";
    TRefHolder<CEmiterDef> emiter;
    emiter.Adopt(new CEmiterDef);
    emiter->name = "Patches";
    emiter->time = 3.0f;
    emiter->surface[0] = CEmiterDef::SurfaceSphere;
    emiter->sphere[0] = 1.0f;
    emiter->sphere[1] = 1.0f;
    emiter->sphere[2] = 0.0f;
    emiter->sphere[3] = 0.0f;
    emiter->sphere[4] = 1.0f;
    emiter->scales[0] = 1.0f;
    emiter->scales[1] = 1.0f;
    emiter->scales[2] = 1.0f;
    emiter->scalesWhole[3] = 1;
    emiter->linkedMinMax[0] = 1;
    FillSlots(emiter->curves, RequiredEmiterSlots(*emiter), EmiterSamples,
              [](int32_t slot) -> std::function<float(float)>
              {
                  switch (slot)
                  {
                      case EmiterCountMin:
                          return Flat(0.25f);
                      case EmiterSpeedMulMin:
                      case EmiterSizeMulMin:
                      case EmiterTimeMulMin:
                          return Flat(0.8f);
                      case EmiterSpeedMulMax:
                      case EmiterSizeMulMax:
                      case EmiterTimeMulMax:
                          return Flat(1.2f);
                      case EmiterSurfaceScaleX:
                      case EmiterSurfaceScaleY:
                          // No case is given for the Z scale, so where that slot is required it
                          // becomes 0 and the marks start on a flat disc, not in a ball.
                          return Flat(128.0f);
                      case EmiterSphereScaleOMax:
                      case EmiterSphereScaleWMax:
                          return Flat(1.0f);
                      default:
                          return nullptr;
                  }
              });
    mesh.emitters.push_back(emiter);

    TRefHolder<CParticleDef> patch;
    patch.Adopt(new CParticleDef);
    patch->name = "Patch";
    // Longer than the emitter's run of 3.0, so marks of one run are still fading when the next
    // begins and the ground is not bare in between.
    patch->time = 4.0f;
    patch->type = 4;
    patch->faceKind = 1;
    patch->faceWidth = 1.5f;
    patch->faceHeight = 1.5f;
    patch->texture = "ParticleSoft.tex";
    // One picture; drawn with blending (value 7 nonzero), so the dark colour darkens the ground.
    patch->texAnim[1] = 1;
    patch->texAnim[2] = 1;
    patch->texAnim[6] = 1;
    patch->trajectory = 0;
    patch->scales[0] = 1.0f;
    patch->scales[1] = 1.0f;
    patch->scales[2] = 1.0f;
    patch->scalesWhole[3] = 1;
    patch->layer = 0;
    FillSlots(patch->curves, RequiredParticleSlots(*patch), ParticleSamples,
              [](int32_t slot) -> std::function<float(float)>
              {
                  switch (slot)
                  {
                      case ParticleScaleX:
                      case ParticleScaleY:
                      case ParticleScaleZ:
                          return [](float t)
                          {
                              // Grows from 0.5 to 1.2, so the 1.5 cell face spreads from 0.75 to
                              // 1.8 cells.
                              return 0.5f + 0.7f * t;
                          };
                      case ParticleColorRMin:
                      case ParticleColorRMax:
                          return Flat(40.0f);
                      case ParticleColorGMin:
                      case ParticleColorGMax:
                          return Flat(30.0f);
                      case ParticleColorBMin:
                      case ParticleColorBMax:
                          return Flat(20.0f);
                      case ParticleColorAMin:
                      case ParticleColorAMax:
                          return [](float t)
                          {
                              // Starts at 220, stored as 0.863, so some ground shows through even
                              // a fresh mark, and ends at 0.
                              return 220.0f * (1.0f - t);
                          };
                      default:
                          return nullptr;
                  }
              });
    ColoursToUnit(patch->curves);
    mesh.particles.push_back(patch);
    mesh.pairs.push_back(Pair("Scorching", CPairParticleEmiter::LoopEndless, 1, 0.0f));
}

// The particle pictures of the demo emitters: a soft round sprite and a 4 x 4 atlas of flame frames.
TexWriterImage SoftSprite()
{
    TexWriterImage image;
    image.flags = CTextureFrame::FlagAlphaBlend;
    image.width = 32;
    image.height = 32;
    for (int32_t y = 0; y < 32; ++y)
    {
        for (int32_t x = 0; x < 32; ++x)
        {
            // The centre lies between pixels 15 and 16, which makes the sprite symmetric. The
            // nearest pixels are 0.03125 away on each axis, and the outermost 0.96875.
            const float dx = (static_cast<float>(x) - 15.5f) / 16.0f;
            const float dy = (static_cast<float>(y) - 15.5f) / 16.0f;
            // Pixels in the corners are further than 1 from the centre; without the clamp at 0,
            // the squaring below would make them visible again.
            const float fall = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            // Squaring softens the rim. The four middle pixels get alpha 233, while the border
            // rounds to 0, so the face shows no hard edge.
            const auto alpha = static_cast<uint32_t>(std::lround(255.0f * fall * fall));
            // Every pixel is white and only alpha varies, which leaves the tint to the particle's
            // colour curves: sparks, ribbon and scorch marks share this one picture. Pixels are
            // appended row by row, so y has to stay the outer loop.
            image.pixels.push_back(alpha << 24 | 0x00FFFFFFu);
        }
    }
    return image;
}

// Paints a 64 x 64 picture of sixteen flame frames, left to right and then down, each computed
// from its own cell position and frame number.
TexWriterImage FlameAtlas()
{
    constexpr int32_t Cell = 16;
    TexWriterImage image;
    image.flags = CTextureFrame::FlagAlphaBlend;
    image.width = 4 * Cell;
    image.height = 4 * Cell;
    // The frames are not written in row order of the whole picture, so the pixels must exist
    // before they are set by index.
    image.pixels.resize(static_cast<size_t>(image.width * image.height));
    for (int32_t frame = 0; frame < 16; ++frame)
    {
        // The tongue narrows and fades as the frames go on.
        const float width = 0.9f - 0.04f * static_cast<float>(frame);
        // By frame 15 the width has gone from 0.9 to 0.3 and the strength from 1.0 to 0.25. The
        // width would turn negative from frame 23 on, so more frames need smaller steps.
        const float strength = 1.0f - 0.05f * static_cast<float>(frame);
        for (int32_t y = 0; y < Cell; ++y)
        {
            for (int32_t x = 0; x < Cell; ++x)
            {
                const float up = 1.0f - (static_cast<float>(y) + 0.5f) / Cell; // 1 at the top of the cell
                // Distance from the cell's middle line, measured at pixel centres: 0.0625 for the
                // two middle columns and 0.9375 for the outer ones.
                const float across = std::fabs((static_cast<float>(x) + 0.5f) / Cell - 0.5f) * 2.0f;
                // The tongue narrows with height. The divisor stays above zero: up is at most
                // 0.96875, so in the last frame it is still about 0.097.
                const float shape = std::max(0.0f, 1.0f - across / (width * (1.0f - 0.7f * up)));
                const float heat = shape * (1.0f - up) * strength;
                // Heat is greatest low in the middle of the cell. The factor 1.5 makes that core
                // fully opaque, and the cap at 1 keeps alpha within its byte.
                const auto alpha = static_cast<uint32_t>(std::lround(255.0f * std::min(1.0f, heat * 1.5f)));
                // More heat adds green and a little blue, so the core is yellow and the edges a
                // deep orange.
                const uint32_t colour =
                    Rgb(255, static_cast<int32_t>(90 + 150 * heat), static_cast<int32_t>(40 * heat));
                // Frame 6, for example, is column 2 of row 1, so its cell starts at pixel (32,
                // 16).
                const int32_t px = (frame % 4) * Cell + x;
                const int32_t py = (frame / 4) * Cell + y;
                // Rgb returns an opaque word, so its top byte has to be cleared before the alpha
                // is put in; otherwise every pixel would stay opaque.
                image.pixels[static_cast<size_t>(py * image.width + px)] = (colour & 0x00FFFFFFu) | alpha << 24;
            }
        }
    }
    return image;
}

} // namespace

// The file names must agree with the texture names the builders set, which leave out the
// "Textures\" folder.
std::vector<DemoEffectPicture> EmiterPictures()
{
    std::vector<DemoEffectPicture> pictures(2);
    pictures[0].path = "Textures\\ParticleSoft.tex";
    pictures[0].file.images.push_back(SoftSprite());
    pictures[1].path = "Textures\\FlameAtlas.tex";
    pictures[1].file.images.push_back(FlameAtlas());
    return pictures;
}

// The words MakeEmiterText accepts; a new builder needs an entry here and a branch there.
std::vector<std::string> EmiterKinds()
{
    return {"fire", "sparks", "ribbon", "scorch"};
}

// The kind is matched exactly, including case, and an unknown one gives an empty string. The mesh
// is local and is gone once its text has been written.
std::string MakeEmiterText(const std::string& kind)
{
    CParticlesEmiter mesh;
    mesh.m_wTextVersion = 1;
    if (kind == "fire")
        MakeFire(mesh);
    else if (kind == "sparks")
        MakeSparks(mesh);
    else if (kind == "ribbon")
        MakeRibbon(mesh);
    else if (kind == "scorch")
        MakeScorch(mesh);
    else
        return {};
    return WriteEmiterText(mesh);
}

// The cast checks nothing itself; it relies on the loader having been asked for the emitter kind.
// A null result stays null through it.
CParticlesEmiter* LoadEmiterText(const std::string& text, const char* name)
{
    return static_cast<CParticlesEmiter*>(LoadMeshTextOfKind(text, name, -1, CMesh::KindEmitter));
}

std::vector<uint8_t> SaveEmiterMsh(CParticlesEmiter& mesh)
{
    return SaveMeshBinary(mesh);
}

// Looks at the first line alone, ignoring case, and does not check that the rest can be read.
// Spaces and tabs before the word are allowed, but a blank line before it gives false, as does a
// space after it.
bool IsEmiterText(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return false;
    // A text without a line break is taken whole as its first line.
    size_t end = text.find('\n', start);
    std::string first = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Removes the carriage return of a Windows line end, and tabs. The cast keeps bytes above 127
    // from counting as negative and being cut off as control characters.
    while (!first.empty() && static_cast<unsigned char>(first.back()) < 32)
        first.pop_back();
    // Equal length is also what keeps the loop below inside the literal.
    if (first.size() != std::strlen("ParticlesEmiter"))
        return false;
    for (size_t i = 0; i < first.size(); ++i)
    {
        // std::tolower is undefined for negative values other than EOF, hence the casts to
        // unsigned char.
        if (std::tolower(static_cast<unsigned char>(first[i])) !=
            std::tolower(static_cast<unsigned char>("ParticlesEmiter"[i])))
            return false;
    }
    return true;
}
