#pragma once

#include <cstdint>

class CGeneric;
class CMeshObject;
class CStaticMesh;
class CTexture;

// The model angles of the object being drawn, in 1/256 turn: its heading, pitch and roll, the barrel elevation and
// the rotor angle. The object passes set them per object and the attached-object drawing per attached object; the
// mesh-object transform reads the heading, the barrel and the rotor angle (and turns the rotor angle round for the
// next rotor). Main thread only.
struct MeshModelAngles
{
    int32_t direction = 0;
    int32_t pitch = 0;
    int32_t roll = 0;
    int32_t barrel = 0;
    int32_t rotor = 0;
};

MeshModelAngles& MeshModel();

// Profiling timers of static mesh drawing.
struct MeshDrawTimers
{
    uint64_t hierSW = 0;
    uint64_t hierHW = 0;
    uint64_t hierHW1 = 0;
    uint64_t hierHW2 = 0;
    uint64_t doTransform = 0;
    uint64_t translateLists = 0;
    uint64_t drawMesh = 0;
    uint64_t mouseSelection = 0;
    uint64_t skinned = 0;
    uint64_t transform = 0;
    // The skinned draw's own timers.
    uint64_t bonesOverall = 0;
    uint64_t bonesPerspective = 0;
    uint64_t bonesTranslate = 0;
    uint64_t bonesTranslate2 = 0;
    uint64_t bonesTranslate3 = 0;
    uint64_t bonesTranslate4 = 0;
    uint64_t bonesDrawMesh = 0;
};

MeshDrawTimers& GetMeshDrawTimers();
void RegisterMeshDrawTimers();

// The texture that replaces every texture of an object drawn in the level editor while Alt is held (its player's
// colour; one reference is the caller's), or null.
CTexture* MeshEditorTexture(CGeneric* object);

// Developer switch: every rigid mesh draws through the processor path (for comparing the two paths); 0 by default,
// when only object types that ask for it do.
int32_t& MeshForceSoftwarePath();

// The tuning values of the meshes' lights: how strongly spot lights and lamps light the ground, and how bright the
// beams and glows are drawn, with the glow's depth bias.
struct MeshLightTuning
{
    float spotPool = 1.5f;
    float omniPool = 1.0f;
    float beamColour = 0.5f;
    float glowColour = 1.0f;
    float glowDepthBias = 0.1f;
};
MeshLightTuning& GetMeshLightTuning();
// Where the meshes' light pools go: the wide and the narrow pool of the terrain's vertex lights unless replaced
// (null entries: the terrain's own).
struct MeshLightAdders
{
    void (*wide)(int32_t x, int32_t y, const float* colour, float intensity) = nullptr;
    void (*narrow)(int32_t x, int32_t y, const float* colour, float intensity) = nullptr;
};
void SetMeshLightAdders(const MeshLightAdders& adders);
// The developer entries of the device paths and the lights.
void RegisterMeshDeviceConsoleEntries();

// A walk over a mesh's objects: before each object the pops it asks for and, for a child, a push and its
// transform; at the end the mesh's trailing pops. The walk never pops below the depth it started at and leaves the
// depth as it found it.
class CMeshWalk
{
public:
    explicit CMeshWalk(CStaticMesh& mesh, uint64_t& transformTimer);
    void Enter(const CMeshObject& object);
    void Close();

private:
    CStaticMesh& m_mesh;
    uint64_t& m_timer;
    int32_t m_start;
};

// The console entries of static mesh drawing: the draw-type level-of-detail command, the tessellation levels and
// the memory statistics.
void RegisterStaticMeshConsoleEntries();
// Reloads every cached static mesh that has an object with more than one level of detail.
void ReloadMultiLodMeshes();
// Sets the draw-type level-of-detail table from a "DetailsLevel" value and reloads the meshes whose levels of
// detail it changes.
void ApplyDetailsLevelLods(int32_t detailsLevel);
// The memory statistics line of the cached static meshes; answers the total.
int32_t PrintMeshMemory();
