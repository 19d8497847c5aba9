/*
 * Supplies fallback answers for code that asks about views, cameras and the screen when no
 * renderer is installed, and keeps a working list of placement previews. Most of the hooks are
 * empty or return a fixed value, but the effects record really is written and read, and
 * screenshots are passed on to MakeScreenShot. The preview table is a vector searched by id:
 * creating a preview hands out the id, and the setters look it up through Find and change the
 * entry in place. Its counters record creations, deletions and position changes.
 */
#include "graphics/services/CRenderHooks.h"

#include "graphics/services/RendererEffectsRecord.h"

#include "world/snapshot/TalkScreenShot.h"

#include <cstring>

int32_t CRenderHooks::LoadEnvironment(const char*)
{
    // Reports success with nothing read, so a caller that checks the result carries on.
    return 1;
}

void CRenderHooks::BuildTerrainOverview(CW*, CTexture**, int32_t) {}

void CRenderHooks::BuildTerrainOverviewRect(CW*, int32_t, int32_t, int32_t, int32_t) {}

void CRenderHooks::TerrainResetRect(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void CRenderHooks::WaterRebuildTexture() {}

CVisibleCells CRenderHooks::GetVisibleCells()
{
    // The default range has xMax and yMax at -1, below the minimums of 0, so an inclusive loop
    // over it runs zero times.
    return CVisibleCells();
}

uint8_t CRenderHooks::GetVertexVisibility(int32_t, int32_t)
{
    // With neither VertexInView bit set, every vertex counts as out of view.
    return 0;
}

int32_t CRenderHooks::GetCurrentView()
{
    return -1;
}

bool CRenderHooks::GetCameraView(int32_t, CCameraView&)
{
    // The camera argument is left untouched, so its values mean nothing unless the result is true.
    return false;
}

void CRenderHooks::Push(int32_t, float, float) {}

float CRenderHooks::GetScreenWidth()
{
    return 640.0f;
}

float CRenderHooks::GetScreenHeight()
{
    return 480.0f;
}

bool CRenderHooks::ReadBack(int32_t, int32_t, int32_t width, int32_t height, uint32_t* pixels)
{
    // Must come before the fill: a negative size cast to size_t would become a huge byte count.
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    // The position is ignored, and pixels must have room for width x height words. A 640 x 480
    // request clears 307200 words, or 1228800 bytes.
    std::memset(pixels, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t));
    return true;
}

void CRenderHooks::SetCameraView(int32_t, const CCameraView&, int32_t) {}

CGeneric* CRenderHooks::GetFollowedObject(int32_t)
{
    return nullptr;
}

void CRenderHooks::SetFollowedObject(int32_t, CGeneric*) {}

void CRenderHooks::SetGameState(int32_t) {}

void CRenderHooks::GraphResetDefaults() {}

void CRenderHooks::TerrainReleaseTextures() {}

void CRenderHooks::ReleaseCachedTextures() {}

void CRenderHooks::ForgetWorld(CW*) {}

void CRenderHooks::AddPlayer(CGamePlayer*) {}

void CRenderHooks::ResetEffects() {}

void CRenderHooks::RendererEffectsSave(CObjectArchive& archive)
{
    // A default record is still written, so the archive holds one for RendererEffectsLoad to read.
    WriteRendererEffects(archive, CRendererEffectsRecord());
}

int32_t CRenderHooks::RendererEffectsLoad(CObjectArchive& archive)
{
    return ReadRendererEffects(archive);
}

void CRenderHooks::LoadColourVariantTextures() {}

int32_t CRenderHooks::WriteScreenshotJpeg(const char* name, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return MakeScreenShot(name, left, top, right, bottom);
}

int32_t CRenderHooks::SavePictureJpeg(const char*, const uint32_t*, int32_t, int32_t, int32_t)
{
    return 0;
}

int32_t CRenderHooks::ReadPictureJpeg(const char*, CTextureFrame&, int32_t&, int32_t&)
{
    return 0;
}

int32_t CPreviewTable::PreviewCreate(const CPreview& preview)
{
    CPreview made = preview;
    // Ids come from a counter starting at 1, not from the list position, so deleting one preview
    // leaves the ids of the others valid. The default id of -1 in the caller's record is
    // overwritten in the copy.
    made.id = m_nextId++;
    if (m_nextId <= 0)
        m_nextId = 1;
    // Growing the vector can move its elements, so a pointer obtained earlier from Find must not
    // be used after this.
    m_previews.push_back(made);
    ++m_created;
    return made.id;
}

void CPreviewTable::PreviewDelete(int32_t id)
{
    for (auto it = m_previews.begin(); it != m_previews.end(); ++it)
    {
        if (it->id == id)
        {
            // Erasing invalidates the iterator and shifts later previews down, hence the immediate
            // return.
            m_previews.erase(it);
            ++m_deleted;
            return;
        }
    }
}

void CPreviewTable::PreviewSetPos(int32_t id, const CShort3& position, const uint8_t orientation[3], int32_t state)
{
    if (CPreview* preview = Find(id))
    {
        preview->position = position;
        for (int32_t i = 0; i < 3; ++i)
            preview->orientation[i] = orientation[i];
        preview->state = state;
        // Counts calls that place a preview, even when the position is unchanged; changes of
        // state, mesh or frame alone do not count.
        ++m_moved;
    }
}

void CPreviewTable::PreviewSetPosState(int32_t id, const CShort3& position, int32_t state)
{
    if (CPreview* preview = Find(id))
    {
        // The orientation stays as it was.
        preview->position = position;
        preview->state = state;
        ++m_moved;
    }
}

void CPreviewTable::PreviewSetState(int32_t id, int32_t state)
{
    if (CPreview* preview = Find(id))
        preview->state = state;
}

void CPreviewTable::PreviewSetMeshes(int32_t id, CMeshInfo* first, CMeshInfo* second, CMeshInfo* third)
{
    if (CPreview* preview = Find(id))
    {
        // Only the first mesh set changes; the second set, the particles and the parts remain.
        preview->meshes[0] = first;
        preview->meshes[1] = second;
        preview->meshes[2] = third;
    }
}

CMeshInfo* CPreviewTable::PreviewGetMesh(int32_t id)
{
    const CPreview* preview = Find(id);
    // Null can mean either an unknown id or an empty first slot.
    return preview != nullptr ? preview->meshes[0] : nullptr;
}

void CPreviewTable::PreviewSetParticles(int32_t id, void* particles)
{
    if (CPreview* preview = Find(id))
        preview->particles = particles;
}

void CPreviewTable::PreviewSetFrame(int32_t id, int32_t part, int32_t frame)
{
    CPreview* preview = Find(id);
    // Keeps the index inside the three-element frames array; part 3, for example, is ignored.
    if (preview != nullptr && part >= 0 && part < 3)
        preview->frames[part] = frame;
}

// Linear search from the front. The pointer refers into the vector and holds only until the next
// create or delete.
CPreview* CPreviewTable::Find(int32_t id)
{
    for (CPreview& preview : m_previews)
    {
        if (preview.id == id)
            return &preview;
    }
    return nullptr;
}

void CPreviewTable::PreviewSetMeshes(int32_t id, const CPreview& meshes)
{
    if (CPreview* preview = Find(id))
    {
        for (int32_t i = 0; i < 3; ++i)
        {
            // Null entries are copied too, so an empty slot in the record clears the matching slot
            // here.
            preview->meshes[i] = meshes.meshes[i];
            preview->secondMeshes[i] = meshes.secondMeshes[i];
        }
        preview->particles = meshes.particles;
        preview->secondParticles = meshes.secondParticles;
        preview->hasParts = meshes.hasParts;
        // The flag was already overwritten above, so when it is false the old part pointers remain
        // but no longer count; test hasParts before using them.
        if (meshes.hasParts)
        {
            for (int32_t i = 0; i < CPreview::PartSlots; ++i)
                preview->parts[i] = meshes.parts[i];
        }
    }
}

void CPreviewTable::PreviewSetPosAngles(int32_t id, const CShort3& position, const uint8_t orientation[3])
{
    if (CPreview* preview = Find(id))
    {
        // Unlike PreviewSetPos, this leaves the state alone.
        preview->position = position;
        for (int32_t i = 0; i < 3; ++i)
            preview->orientation[i] = orientation[i];
        ++m_moved;
    }
}

void CPreviewTable::PreviewMove(int32_t id, const CShort3& position)
{
    if (CPreview* preview = Find(id))
    {
        preview->position = position;
        ++m_moved;
    }
}

void CPreviewTable::PreviewSetPlayerColour(int32_t, uint32_t) {}

void CPreviewTable::PreviewAttachObject(int32_t id, CGeneric* object)
{
    CPreview* preview = Find(id);
    if (preview != nullptr && object != nullptr)
        preview->followed = object;
}
