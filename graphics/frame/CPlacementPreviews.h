#pragma once

#include "core/CShort3.h"
#include "graphics/services/CRenderHooks.h"

#include <cstdint>
#include <vector>

class CGeneric;
class CMeshInfo;
class CParticleSet;

// One placement preview as the frame keeps it. A copy holds its own references to the meshes, the building part
// meshes and the followed object; the particle objects and the colour are plain values.
class CPlacementPreview
{
public:
    static constexpr int32_t MeshCount = 6;
    static constexpr int32_t SetCount = CPreview::PartSlots;
    static constexpr int32_t PartCount = 4;
    // Kinds: tinted green (a valid place), tinted red, untinted, following the cursor's cell.
    static constexpr int32_t KindValid = 1;
    static constexpr int32_t KindInvalid = 2;
    static constexpr int32_t KindPlain = 3;
    static constexpr int32_t KindCursor = 4;

    CPlacementPreview() = default;
    CPlacementPreview(const CPlacementPreview& other);
    CPlacementPreview(CPlacementPreview&& other) noexcept;
    CPlacementPreview& operator=(const CPlacementPreview& other);
    CPlacementPreview& operator=(CPlacementPreview&& other) noexcept;
    ~CPlacementPreview();

    // Replaces the six meshes (a missing second mesh of a part is its first, a missing third its second), taking
    // references to the new ones before the old ones are dropped.
    void SetMeshes(CMeshInfo* const (&meshes)[MeshCount]);
    // Replaces the eight building part meshes.
    void SetSet(CMeshInfo* const (&set)[SetCount]);
    void Follow(CGeneric* object);
    // Drops every reference (the record is empty afterwards).
    void Clear();

    int32_t id = -1;
    int32_t kind = 0;
    int32_t frames[PartCount] = {};
    uint32_t playerColour = 0;
    int32_t hasSet = 0;
    CShort3 position;
    uint8_t angles[3] = {}; // direction, pitch, roll in 1/256 turn
    CMeshInfo* meshes[MeshCount] = {};
    CMeshInfo* set[SetCount] = {};
    CParticleSet* particles[2] = {};
    CGeneric* followed = nullptr;

private:
    void TakeReferences();
};

// The table of placement previews the placement controller, the local player and the level editor keep by id. Ids
// start at 0, grow by one with every preview and are never used again; the records stay sorted by id. Every
// operation on an id that is not in the table does nothing (PreviewGetMesh answers null).
class CPlacementPreviews : public CPreviewTable
{
public:
    CPlacementPreviews() = default;
    ~CPlacementPreviews() override;
    CPlacementPreviews(const CPlacementPreviews&) = delete;
    CPlacementPreviews& operator=(const CPlacementPreviews&) = delete;

    int32_t PreviewCreate(const CPreview& preview) override;
    void PreviewDelete(int32_t id) override;
    void PreviewSetPos(int32_t id, const CShort3& position, const uint8_t orientation[3], int32_t kind) override;
    void PreviewSetPosState(int32_t id, const CShort3& position, int32_t kind) override;
    void PreviewSetState(int32_t id, int32_t kind) override;
    void PreviewSetMeshes(int32_t id, CMeshInfo* first, CMeshInfo* second, CMeshInfo* third) override;
    void PreviewSetMeshes(int32_t id, const CPreview& meshes) override;
    CMeshInfo* PreviewGetMesh(int32_t id) override;
    void PreviewSetParticles(int32_t id, void* particles) override;
    void PreviewSetFrame(int32_t id, int32_t part, int32_t frame) override;
    void PreviewSetPosAngles(int32_t id, const CShort3& position, const uint8_t orientation[3]) override;
    void PreviewMove(int32_t id, const CShort3& position) override;
    void PreviewSetPlayerColour(int32_t id, uint32_t colour) override;
    void PreviewAttachObject(int32_t id, CGeneric* object) override;
    void PreviewStepFrames() override;

    // Steps the particle objects of the previews once for an interface tick: all of them while the game runs,
    // while it is paused only those of cursor previews whose first particle object runs while paused. A particle
    // object already stepped at this tick is not stepped again.
    void StepParticles(uint32_t interfaceTick, bool paused);

    // The record of an id, null when there is none.
    CPlacementPreview* FindRecord(int32_t id);
    const std::vector<CPlacementPreview>& GetRecords() const { return m_records; }
    int32_t GetNextId() const { return m_nextId; }
    // Destroys every record (end of the run, or of a test); the ids go on from where they were.
    void Clear();

    // The frame count of a part of a mesh (0 for none; a count of 0 means one frame).
    static int32_t FrameCount(const CMeshInfo* mesh, int32_t part);

private:
    std::vector<CPlacementPreview> m_records;
    int32_t m_nextId = 0;
};

// The program's table, which the frame draws. The application installs it as the game logic's preview table.
CPlacementPreviews& PlacementPreviews();
