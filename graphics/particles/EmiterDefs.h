#pragma once

#include "core/CRefSerializable.h"
#include "core/CStr.h"
#include "core/TRefHolder.h"

#include <cstdint>
#include <vector>

class CMesh;
class CStream;
class CTexture;

// The definitions of an emitter mesh: emitters (where and how often particles come), particles (what one particle
// is) and pairs binding one of each. Fields are named after the keywords of the definition text; "value k" of a
// keyword is the k-th number of its line.

inline constexpr int32_t CurveSlotCount = 27;

// One control point of a curve: the four numbers of its line (missing ones 0, 0, -1, -1) and a fifth kept 0.
struct CCurvePoint
{
    float values[5] = {0.0f, 0.0f, -1.0f, -1.0f, 0.0f};
};

// The control points of a curve block, kept from the text only: nothing evaluates them and the binary form drops
// them.
class CCurve
{
public:
    std::vector<CCurvePoint> points;
    float parameter = 3.0f;
    CStr comment;
};

// The sampled values of a curve, which the particle system reads.
class CCurveSamples
{
public:
    static constexpr float DefaultParameter = 0.05f;
    std::vector<float> samples;
    float parameter = DefaultParameter; // carried by the binary form; nothing evaluates it
};

// The value of a curve at step i of an emission run. With the flag set: sample 0 at step 0 and sample 1 at every
// later step. An empty curve gives 0 and a step past its end its last sample.
float SampleAtStep(const CCurveSamples& curve, int32_t flag, int32_t step);
// The value of a particle curve at an age of a particle living `life` steps: the samples spread over the life and
// read linearly between them; with the flag set sample 0 at age 0 and sample 1 later.
float SampleAtAge(const CCurveSamples& curve, int32_t flag, int32_t age, int32_t life);

// The curve slots of an emitter definition.
enum EmiterCurveSlots : int32_t
{
    EmiterTrajectoryX,
    EmiterTrajectoryY,
    EmiterTrajectoryZ,
    EmiterRotationAlpha,
    EmiterRotationBeta,
    EmiterRotationPhi,
    EmiterCountMin,
    EmiterCountMax,
    EmiterSpeedMulMin,
    EmiterSpeedMulMax,
    EmiterSizeMulMin,
    EmiterSizeMulMax,
    EmiterTimeMulMin,
    EmiterTimeMulMax,
    EmiterBudget,
    EmiterLightRange,
    EmiterLightIntensity,
    EmiterLightColorR,
    EmiterLightColorG,
    EmiterLightColorB,
    EmiterSurfaceScaleX,
    EmiterSurfaceScaleY,
    EmiterSurfaceScaleZ,
    EmiterSphereScaleOMin,
    EmiterSphereScaleOMax,
    EmiterSphereScaleWMin,
    EmiterSphereScaleWMax,
};

// The curve slots of a particle definition.
enum ParticleCurveSlots : int32_t
{
    ParticleTrajectoryXMin,
    ParticleTrajectoryXMax,
    ParticleTrajectoryYMin,
    ParticleTrajectoryYMax,
    ParticleTrajectoryZMin,
    ParticleTrajectoryZMax,
    ParticleScaleX,
    ParticleScaleY,
    ParticleScaleZ,
    ParticleColorRMin,
    ParticleColorRMax,
    ParticleColorGMin,
    ParticleColorGMax,
    ParticleColorBMin,
    ParticleColorBMax,
    ParticleColorAMin,
    ParticleColorAMax,
    ParticleRotationAlpha,
    ParticleRotationBeta,
    ParticleRotationPhi,
    ParticleSpeedMulMin,
    ParticleSpeedMulMax,
    ParticleLightRange,
    ParticleLightIntensity,
    ParticleLightColorR,
    ParticleLightColorG,
    ParticleLightColorB,
};

// The curve names of the slots, as the definition text writes them.
extern const char* const EmiterCurveNames[CurveSlotCount];
extern const char* const ParticleCurveNames[CurveSlotCount];

// The 27 curves of a definition with their samples and sample flags.
struct CCurveSet
{
    CCurve curves[CurveSlotCount];
    CCurveSamples samples[CurveSlotCount];
    int32_t sampleFlags[CurveSlotCount] = {};
};

// One "Emiter" block.
class CEmiterDef : public CRefSerializable
{
public:
    enum : int32_t
    {
        SurfaceSphere = 0,
        SurfaceCubic = 1,
        SurfacePlane = 2,
        SurfacePoint = 3,
    };
    static constexpr int32_t ScaleCount = 15;
    static constexpr int32_t LinkedCount = 4;

    ~CEmiterDef() override;
    // One record of the binary form; 1 ok, 0 at the first stream failure or a count or text the form cannot hold.
    int Load(CStream& stream) override;
    int Save(CStream& stream) const;
    int Save(CStream& stream) override { return static_cast<const CEmiterDef&>(*this).Save(stream); }
    // Whether "scales" value k (1..15) is a whole number.
    static bool IsWholeScale(int32_t value) { return value == 4 || value == 8; }
    // Drops the plane mask texture and its points.
    void ReleaseMask();

    CStr name;
    CStr comment;
    float time = 0.0f;
    int32_t coordinates = 0;
    int32_t budgetType = 0;
    int32_t surface[3] = {}; // the kind (0..3), then values 2 and 3
    float sphere[5] = {};
    float cubic[3] = {};
    int32_t cubicFaces = 0; // "cubic" value 4: bit i for face i
    float plane[2] = {};
    CStr planeMaskName;
    int32_t planeMaskMode = 0; // non-zero: the mask's opaque black pixels emit; 0: every other pixel
    int32_t enableLight = 0;
    // "scales" value k at index k - 1: the whole values (4, 8) in scalesWhole, the others in scales.
    float scales[ScaleCount] = {};
    int32_t scalesWhole[ScaleCount] = {};
    CCurveSet curves;
    int32_t linkedMinMax[LinkedCount] = {};
    int32_t allTeselateZeroMask = 0;
    // The plane mask, resolved after loading: the texture (one reference), the points as (row << 16) + column and
    // the size of its first frame.
    CTexture* planeMask = nullptr;
    std::vector<int32_t> planeMaskPoints;
    int32_t maskWidth = 0;
    int32_t maskHeight = 0;
};

// One "Particle" block.
class CParticleDef : public CRefSerializable
{
public:
    enum : int32_t
    {
        TypeMesh = 0,
        TypeTrail = 5,
    };
    static constexpr int32_t ScaleCount = 13;
    static constexpr int32_t TexAnimCount = 11;
    static constexpr int32_t LinkedCount = 8;

    ~CParticleDef() override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) const;
    int Save(CStream& stream) override { return static_cast<const CParticleDef&>(*this).Save(stream); }
    static bool IsWholeScale(int32_t value) { return value == 4 || value == 8 || value == 12; }
    // Drops the resolved meshes and texture.
    void ReleaseResources();

    CStr name;
    CStr comment;
    float time = 0.0f;
    int32_t coordinates = 0;
    int32_t type = 0; // 0 mesh, 1..4 faces, 5 trail
    CStr mesh;        // may hold '*' wildcards
    int32_t faceKind = 0;
    float faceSize = 0.0f;  // "face" value 5 of kind 0
    float faceWidth = 0.0f; // "face" values 5 and 6 of kind 1
    float faceHeight = 0.0f;
    float face[3] = {}; // "face" values 2..4
    float trail = 0.0f;
    int32_t trailKind = 0; // "trail" value 2
    CStr texture;
    int32_t texAnim[TexAnimCount] = {}; // value k at index k - 1
    int32_t colorRandType = 0;
    int32_t trajectory = 0; // 0 gravity motion, 1 curve motion
    float gravity[7] = {};
    int32_t orientFlag = 0;
    int32_t enableLight = 0;
    int32_t disappearsOnGround = 0;
    float scales[ScaleCount] = {};
    int32_t scalesWhole[ScaleCount] = {};
    CCurveSet curves;
    int32_t linkedMinMax[LinkedCount] = {};
    int32_t allTeselateZeroMask = 0;
    int32_t layer = 0;
    // Resolved after loading, one reference each.
    std::vector<CMesh*> meshes;
    CTexture* particleTexture = nullptr;
};

// One "PairParticleEmiter" block.
class CPairParticleEmiter : public CRefSerializable
{
public:
    enum : int32_t
    {
        LoopSingle = 0,
        LoopCounted = 1,
        LoopEndless = 2,
    };
    int Load(CStream& stream) override;
    int Save(CStream& stream) const;
    int Save(CStream& stream) override { return static_cast<const CPairParticleEmiter&>(*this).Save(stream); }

    CStr name;
    CStr comment;
    CStr emiterName;
    CStr particleName;
    int32_t EmiterIndex = -1;
    int32_t ParticleIndex = -1;
    float time = 0.0f;
    int32_t loopMode = 0;
    int32_t loopCount = 1;
    float loopPause = 0.0f;
    int32_t randomPhase = 0;
    int32_t drawParticleEmiter = 1;
};

// The lists of an emitter mesh hold one reference of each element.
template <class T>
using CRefSerializableArray = std::vector<TRefHolder<T>>;
