/*
 * Keeps the placement previews in one vector sorted by id. PreviewCreate fills a record and
 * appends it under a rising id, which keeps the order without sorting; the operations on an id
 * find the record by binary search and change it in place or take it out. A record holds its own
 * reference for each mesh, part mesh and followed object, so replacing, moving and deleting must
 * keep pointers and references paired. PreviewStepFrames and StepParticles advance the animation
 * of the stored records.
 */
#include "graphics/frame/CPlacementPreviews.h"

#include "app/state/CGame.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/services/CMeshService.h"
#include "graphics/services/CParticleSet.h"
#include "objects/CGeneric.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"

#include <algorithm>
#include <utility>

namespace
{

// One more reference to a mesh somebody holds. A mesh service that does not count that way is asked for the mesh by
// name; a different record it answers is given back at once, as the preview could not give it back later.
void HoldMesh(CMeshInfo* mesh)
{
    // A nonzero answer means the reference is counted; on 0 the one gained by MeshGet below serves
    // instead, provided it belongs to the same record.
    if (mesh == nullptr || MeshService().AddRef(mesh) != 0)
        return;
    CMeshInfo* again = MeshGet(mesh->m_name.c_str(), -1);
    if (again != nullptr && again != mesh)
        MeshRelease(again);
}

void DropMesh(CMeshInfo*& mesh)
{
    if (mesh != nullptr)
        MeshRelease(mesh);
    mesh = nullptr;
}

// The triple of a part: a missing second mesh is the first, a missing third the second.
void FillPart(CMeshInfo* (&out)[CPlacementPreview::MeshCount], CMeshInfo* const (&in)[CPlacementPreview::MeshCount],
              int32_t first)
{
    // {A, null, C} becomes {A, A, C} and {A, null, null} becomes {A, A, A}. The third slot falls
    // back on the already filled second, so the order of these lines matters.
    out[first] = in[first];
    out[first + 1] = in[first + 1] != nullptr ? in[first + 1] : out[first];
    out[first + 2] = in[first + 2] != nullptr ? in[first + 2] : out[first + 1];
}

uint32_t LocalPlayerColour()
{
    const CLocalPlayer* local = CGame::GetLocalController();
    const CGamePlayer* player = local != nullptr ? local->GetGamePlayer() : nullptr;
    return player != nullptr ? static_cast<uint32_t>(player->m_position) : 0u;
}

void MeshesOf(const CPreview& preview, CMeshInfo* (&out)[CPlacementPreview::MeshCount])
{
    for (int32_t i = 0; i < 3; ++i)
    {
        out[i] = preview.meshes[i];
        out[3 + i] = preview.secondMeshes[i];
    }
}

} // namespace

CPlacementPreview::CPlacementPreview(const CPlacementPreview& other)
    : id(other.id), kind(other.kind), playerColour(other.playerColour), hasSet(other.hasSet),
      position(other.position), followed(other.followed)
{
    std::copy(std::begin(other.frames), std::end(other.frames), frames);
    std::copy(std::begin(other.angles), std::end(other.angles), angles);
    std::copy(std::begin(other.meshes), std::end(other.meshes), meshes);
    std::copy(std::begin(other.set), std::end(other.set), set);
    std::copy(std::begin(other.particles), std::end(other.particles), particles);
    // The pointers copied above are not yet counted. They must be in place before this call takes
    // a reference for each, because the destructor will release each.
    TakeReferences();
}

// The default member values make the owned pointers null, so the assignment has nothing to
// release. With noexcept, std::vector moves records when it grows; otherwise it would copy them
// and take and drop every reference.
CPlacementPreview::CPlacementPreview(CPlacementPreview&& other) noexcept
{
    *this = std::move(other);
}

CPlacementPreview& CPlacementPreview::operator=(const CPlacementPreview& other)
{
    if (this != &other)
    {
        // The copy takes its references before the old ones are dropped, so an object held by both
        // sides stays alive.
        CPlacementPreview copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CPlacementPreview& CPlacementPreview::operator=(CPlacementPreview&& other) noexcept
{
    if (this == &other)
        return *this;
    // The old references must go before the pointers are overwritten, or they could no longer be
    // released. The source keeps its id and plain values but no references.
    Clear();
    id = other.id;
    kind = other.kind;
    playerColour = other.playerColour;
    hasSet = other.hasSet;
    position = other.position;
    std::copy(std::begin(other.frames), std::end(other.frames), frames);
    std::copy(std::begin(other.angles), std::end(other.angles), angles);
    std::copy(std::begin(other.particles), std::end(other.particles), particles);
    // The references move with the pointers.
    for (int32_t i = 0; i < MeshCount; ++i)
        meshes[i] = std::exchange(other.meshes[i], nullptr);
    for (int32_t i = 0; i < SetCount; ++i)
        set[i] = std::exchange(other.set[i], nullptr);
    followed = std::exchange(other.followed, nullptr);
    return *this;
}

CPlacementPreview::~CPlacementPreview()
{
    Clear();
}

void CPlacementPreview::TakeReferences()
{
    for (CMeshInfo* mesh : meshes)
        HoldMesh(mesh);
    for (CMeshInfo* mesh : set)
        HoldMesh(mesh);
    if (followed != nullptr)
        followed->AddRef();
}

void CPlacementPreview::SetMeshes(CMeshInfo* const (&given)[MeshCount])
{
    CMeshInfo* filled[MeshCount] = {};
    FillPart(filled, given, 0);
    FillPart(filled, given, 3);
    // Each slot counts on its own: a mesh filling three slots is held three times and later
    // dropped three times. Holding comes before dropping, so a mesh in both the old and the new
    // set keeps a reference throughout.
    for (CMeshInfo* mesh : filled)
        HoldMesh(mesh);
    for (int32_t i = 0; i < MeshCount; ++i)
    {
        DropMesh(meshes[i]);
        meshes[i] = filled[i];
    }
}

void CPlacementPreview::SetSet(CMeshInfo* const (&given)[SetCount])
{
    for (CMeshInfo* mesh : given)
        HoldMesh(mesh);
    for (int32_t i = 0; i < SetCount; ++i)
    {
        DropMesh(set[i]);
        set[i] = given[i];
    }
}

void CPlacementPreview::Follow(CGeneric* object)
{
    // Adding first keeps the object alive when it is already the followed one; null just ends the
    // following.
    if (object != nullptr)
        object->AddRef();
    if (followed != nullptr)
        followed->Release();
    followed = object;
}

void CPlacementPreview::Clear()
{
    for (CMeshInfo*& mesh : meshes)
        DropMesh(mesh);
    for (CMeshInfo*& mesh : set)
        DropMesh(mesh);
    // The member is nulled before Release, so code reached from there no longer finds the object
    // in this record.
    if (CGeneric* object = std::exchange(followed, nullptr))
        object->Release();
}

CPlacementPreviews::~CPlacementPreviews()
{
    Clear();
}

void CPlacementPreviews::Clear()
{
    // Released one by one from the back, so that a release reaching back into the table finds it whole.
    while (!m_records.empty())
    {
        CPlacementPreview last = std::move(m_records.back());
        m_records.pop_back();
    }
}

int32_t CPlacementPreviews::FrameCount(const CMeshInfo* mesh, int32_t part)
{
    if (mesh == nullptr || part < 0 || part >= CPlacementPreview::PartCount)
        return 0;
    // This mesh type is read for all four parts, other types for three, so part 3 of those answers
    // 0.
    if (const auto* info = dynamic_cast<const CMesh::CInfo*>(mesh))
        return info->GetMesh()->m_awFrameCounts[part];
    return part < 3 ? mesh->m_frameCounts[part] : 0;
}

CPlacementPreview* CPlacementPreviews::FindRecord(int32_t id)
{
    // The lower bound of the id among the signed ids, then the equality test.
    size_t lo = 0;
    size_t hi = m_records.size();
    // Records before lo have smaller ids; those from hi on do not. With ids 0, 2, 5 and 3 sought,
    // mid 1 moves lo to 2, mid 2 moves hi to 2, and the record with id 5 fails the equality test.
    while (lo < hi)
    {
        const size_t mid = (lo + hi) / 2;
        if (m_records[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The returned pointer holds only until m_records grows or shrinks.
    if (lo < m_records.size() && !(id < m_records[lo].id))
        return &m_records[lo];
    return nullptr;
}

int32_t CPlacementPreviews::PreviewCreate(const CPreview& preview)
{
    CPlacementPreview record;
    record.id = m_nextId++;
    record.kind = preview.state;
    record.playerColour = LocalPlayerColour();
    record.position = preview.position;
    std::copy(std::begin(preview.orientation), std::end(preview.orientation), record.angles);
    CMeshInfo* meshes[CPlacementPreview::MeshCount] = {};
    MeshesOf(preview, meshes);
    record.SetMeshes(meshes);
    if (preview.hasParts)
    {
        record.hasSet = 1;
        record.SetSet(preview.parts);
    }
    record.particles[0] = static_cast<CParticleSet*>(preview.particles);
    record.particles[1] = static_cast<CParticleSet*>(preview.secondParticles);
    record.Follow(preview.followed);
    m_records.push_back(std::move(record));
    ++m_created;
    return m_records.back().id;
}

void CPlacementPreviews::PreviewDelete(int32_t id)
{
    CPlacementPreview* record = FindRecord(id);
    if (record == nullptr)
        return;
    // Taken out first: the references are dropped once the table is whole again.
    CPlacementPreview gone = std::move(*record);
    // The index is worked out from the pointer, and erase shifts later records down in order. The
    // references in gone are dropped on leaving the function.
    m_records.erase(m_records.begin() + (record - m_records.data()));
    ++m_deleted;
}

void CPlacementPreviews::PreviewSetPos(int32_t id, const CShort3& position, const uint8_t orientation[3], int32_t kind)
{
    if (CPlacementPreview* record = FindRecord(id))
    {
        record->position = position;
        std::copy(orientation, orientation + 3, record->angles);
        record->kind = kind;
        ++m_moved;
    }
}

void CPlacementPreviews::PreviewSetPosState(int32_t id, const CShort3& position, int32_t kind)
{
    if (CPlacementPreview* record = FindRecord(id))
    {
        record->position = position;
        record->kind = kind;
        ++m_moved;
    }
}

void CPlacementPreviews::PreviewSetState(int32_t id, int32_t kind)
{
    if (CPlacementPreview* record = FindRecord(id))
        record->kind = kind;
}

void CPlacementPreviews::PreviewSetMeshes(int32_t id, CMeshInfo* first, CMeshInfo* second, CMeshInfo* third)
{
    // The rest of this CPreview has its default values, and the full overload applies them too:
    // second part meshes, particles and set state are replaced along with the three meshes.
    CPreview meshes;
    meshes.meshes[0] = first;
    meshes.meshes[1] = second;
    meshes.meshes[2] = third;
    PreviewSetMeshes(id, meshes);
}

void CPlacementPreviews::PreviewSetMeshes(int32_t id, const CPreview& given)
{
    CPlacementPreview* record = FindRecord(id);
    if (record == nullptr)
        return;
    CMeshInfo* meshes[CPlacementPreview::MeshCount] = {};
    MeshesOf(given, meshes);
    record->SetMeshes(meshes);
    record->particles[0] = static_cast<CParticleSet*>(given.particles);
    record->particles[1] = static_cast<CParticleSet*>(given.secondParticles);
    // Without a set the old one stays referenced (and hidden) until a new one replaces it.
    record->hasSet = given.hasParts ? 1 : 0;
    if (given.hasParts)
        record->SetSet(given.parts);
}

CMeshInfo* CPlacementPreviews::PreviewGetMesh(int32_t id)
{
    const CPlacementPreview* record = FindRecord(id);
    return record != nullptr ? record->meshes[0] : nullptr;
}

// The untyped pointer is cast without a check, so it must point to a CParticleSet. The record
// takes no reference to it.
void CPlacementPreviews::PreviewSetParticles(int32_t id, void* particles)
{
    if (CPlacementPreview* record = FindRecord(id))
        record->particles[0] = static_cast<CParticleSet*>(particles);
}

void CPlacementPreviews::PreviewSetFrame(int32_t id, int32_t part, int32_t frame)
{
    CPlacementPreview* record = FindRecord(id);
    if (record == nullptr || part < 0 || part >= CPlacementPreview::PartCount || frame < 0)
        return;
    // A count of 0 stands for one frame, so frame 0 passes. With 8 frames, 0 to 7 pass, and 8
    // leaves the old value unless the test below accepts it.
    if (frame < std::max(FrameCount(record->meshes[0], part), 1))
    {
        record->frames[part] = frame;
        return;
    }
    // The second part of a composite building may animate through its first part mesh instead.
    if (part == 1 && record->set[0] != nullptr && frame < std::max(FrameCount(record->set[0], 1), 1))
        record->frames[1] = frame;
}

void CPlacementPreviews::PreviewSetPosAngles(int32_t id, const CShort3& position, const uint8_t orientation[3])
{
    if (CPlacementPreview* record = FindRecord(id))
    {
        record->position = position;
        std::copy(orientation, orientation + 3, record->angles);
        ++m_moved;
    }
}

void CPlacementPreviews::PreviewMove(int32_t id, const CShort3& position)
{
    if (CPlacementPreview* record = FindRecord(id))
    {
        record->position = position;
        ++m_moved;
    }
}

void CPlacementPreviews::PreviewSetPlayerColour(int32_t id, uint32_t colour)
{
    if (CPlacementPreview* record = FindRecord(id))
        record->playerColour = colour;
}

void CPlacementPreviews::PreviewAttachObject(int32_t id, CGeneric* object)
{
    CPlacementPreview* record = FindRecord(id);
    if (record != nullptr && object != nullptr)
        record->Follow(object);
}

void CPlacementPreviews::PreviewStepFrames()
{
    for (CPlacementPreview& record : m_records)
    {
        const int32_t count = std::max(FrameCount(record.meshes[0], 0), 1);
        // With 4 frames, 2 goes to 3 and 3 to 0. The >= also returns to 0 a frame left too high by
        // a change to a mesh with fewer frames.
        record.frames[0] = record.frames[0] + 1 >= count ? 0 : record.frames[0] + 1;
    }
}

void CPlacementPreviews::StepParticles(uint32_t interfaceTick, bool paused)
{
    const int64_t tick = interfaceTick;
    for (CPlacementPreview& record : m_records)
    {
        // While paused, the first particle object decides for the whole record: when it runs on,
        // the second is stepped too.
        if (paused && !(record.kind == CPlacementPreview::KindCursor && record.particles[0] != nullptr &&
                        record.particles[0]->RunsWhilePaused()))
            continue;
        for (CParticleSet* particles : record.particles)
        {
            if (particles == nullptr || particles->m_lastTickStepped == tick)
                continue;
            // Marked before stepping, so an object shared by two previews, or standing in both
            // slots, advances once per tick.
            particles->m_lastTickStepped = tick;
            particles->Step();
        }
    }
}

CPlacementPreviews& PlacementPreviews()
{
    // Created on the first call and destroyed at program end, where its destructor releases the
    // records that remain.
    static CPlacementPreviews table;
    return table;
}
