/*
 * Fills, compacts, scales and saves the definition lists of a particle effect and finds the
 * textures and meshes they name. Binary and text loading both end in the same two steps:
 * ResolveResources, then UpdateEmitterInfo, which derives the emission length from the pairs, the
 * emitters and the game rate. Pairs refer to emitters and particles by list index, so removing a
 * list entry means renumbering the pairs, as Compact does. Indices are not checked while loading;
 * IsUsable is asked before they index a list.
 */
#include "graphics/particles/CParticlesEmiter.h"

#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshFactory.h"
#include "graphics/meshes/MeshTextureFolders.h"
#include "graphics/particles/EmiterText.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t OpaqueBlack = 0xFF000000u;

// Reads a count and then that many records, replacing the list's contents. On failure the list
// keeps what was read so far, including the record that failed, so a caller must not use it after
// false.
template <class T>
bool ReadList(CStream& stream, CRefSerializableArray<T>& list, const char* what, const char* mesh)
{
    int32_t count = 0;
    stream.ReadInt(count);
    if (!stream.IsGood())
        return false;
    // Each record takes at least four bytes, so a count the data cannot hold is refused before anything is made.
    if (count < 0 || !stream.CheckCount(count, 4))
    {
        TraceLog("Mesh %s: %d %s cannot be read\n", mesh, count, what);
        stream.SetState(CStream::StateFailure);
        return false;
    }
    list.clear();
    // Reserving comes after the count check, so a damaged count cannot ask for a huge block.
    list.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        TRefHolder<T> record;
        record.Adopt(new T);
        // The record joins the list before it is loaded, so the list owns it whichever way Load
        // ends.
        list.push_back(record);
        if (record->Load(stream) == 0 || !stream.IsGood())
            return false;
    }
    return true;
}

// Mirror of ReadList: the count, then the records in list order. Stops at the first record that
// fails, with the earlier ones already in the stream.
template <class T>
bool WriteList(CStream& stream, const CRefSerializableArray<T>& list)
{
    stream.WriteInt(static_cast<int32_t>(list.size()));
    if (!stream.IsGood())
        return false;
    for (const TRefHolder<T>& record : list)
    {
        if (record->Save(stream) == 0 || !stream.IsGood())
            return false;
    }
    return true;
}

// The mesh name of a file the search found: without its folder and its ".aod".
CStr MeshNameOfFile(const CStr& file)
{
    std::string text = file.c_str();
    const size_t slash = text.find_last_of("\\/");
    if (slash != std::string::npos)
        text.erase(0, slash + 1);
    // Only a name longer than the extension loses it: "fire.AOD" becomes "fire", while a bare
    // ".aod" stays as it is.
    if (text.size() > 4 && CStr::EqualNoCase(text.c_str() + text.size() - 4, ".aod") != 0)
        text.resize(text.size() - 4);
    return CStr(text.c_str());
}

// The meshes whose definition texts match a wildcard name, in search order.
void AppendWildcardMeshes(const CStr& pattern, std::vector<CMesh*>& meshes)
{
    CStr paths[MeshFileCount];
    MeshFilePaths(pattern, paths);
    std::vector<CStr> names;
    for (const int32_t text : {1, 3})
    {
        CStr found;
        CSWDFileSystem& files = CSWDFileSystem::Instance();
        const int handle = files.FindFirst(paths[text], found);
        // A negative handle means the search found nothing to open, so there is no handle to close
        // either.
        if (handle < 0)
            continue;
        do
        {
            const CStr name = MeshNameOfFile(found);
            // Both searches can find the same mesh, and its name may differ in case. Keeping the
            // first spelling makes each mesh appear once, so it is fetched from the cache once.
            if (std::none_of(names.begin(), names.end(),
                             [&name](const CStr& seen) { return CStr::EqualNoCase(seen, name) != 0; }))
                names.push_back(name);
        } while (files.FindNext(handle, found) == 0);
        files.FindClose(handle);
    }
    for (const CStr& name : names)
    {
        // Every mesh appended here carries a cache reference that CParticleDef::ReleaseResources
        // gives back later. Names the cache cannot supply are skipped.
        if (CMesh* mesh = CMeshCache::Get(name, -1))
            meshes.push_back(mesh);
    }
}

// Whether a particle mesh draws without a texture of its own.
bool LacksTexture(CMesh* mesh)
{
    if (mesh->GetKind() != CMesh::KindStatic)
        return false;
    const CStaticMesh* staticMesh = static_cast<CStaticMesh*>(mesh);
    // Where a static mesh has a base mesh, the materials of the base are the ones examined.
    if (const CStaticMesh* base = staticMesh->GetBaseMesh())
        staticMesh = base;
    for (int32_t i = 0; i < staticMesh->m_aMaterials.GetSize(); ++i)
    {
        if (staticMesh->m_aMaterials[i] != nullptr)
            return false;
    }
    // Also reached with an empty material list, so a static mesh without any materials counts as
    // lacking a texture.
    return true;
}

// Converts seconds to whole game steps, dropping the fraction: 0.26 s at rate 20 is 5.2, giving 5.
// The negated comparison sends NaN to 0 along with zero and negative times, and the upper cap
// keeps the cast in range.
int64_t Steps(float seconds, int32_t rate)
{
    const double steps = static_cast<double>(seconds) * rate;
    if (!(steps > 0.0))
        return 0;
    return steps >= 2147483647.0 ? 2147483647 : static_cast<int64_t>(steps);
}

} // namespace

CParticlesEmiter::CParticlesEmiter() : CMesh(KindEmitter) {}

CParticlesEmiter::~CParticlesEmiter()
{
    ClearLists();
}

void CParticlesEmiter::ClearLists()
{
    emitters.clear();
    particles.clear();
    pairs.clear();
}

int CParticlesEmiter::LoadBinary(CStream& stream)
{
    if (CMesh::LoadBinary(stream) == 0)
        return 0;
    const char* mesh = m_strName.c_str();
    // The lists are read in the order SaveBinary writes them, and the first failure skips the
    // rest.
    if (!ReadList(stream, emitters, "emitter definitions", mesh) ||
        !ReadList(stream, particles, "particle definitions", mesh) || !ReadList(stream, pairs, "pairs", mesh))
        return 0;
    stream.ReadInt(gameRate);
    if (!stream.IsGood())
        return 0;
    // Needs the complete lists, and UpdateEmitterInfo also needs gameRate, which is stored last;
    // neither step can move further up.
    ResolveResources();
    UpdateEmitterInfo();
    return 1;
}

int CParticlesEmiter::SaveBinary(CStream& stream)
{
    if (CMesh::SaveBinary(stream) == 0)
        return 0;
    // Compaction changes the lists in memory too, so indices held elsewhere from before a save may
    // no longer fit.
    Compact();
    if (!WriteList(stream, emitters) || !WriteList(stream, particles) || !WriteList(stream, pairs))
        return 0;
    stream.WriteInt(gameRate);
    return stream.IsGood() ? 1 : 0;
}

int CParticlesEmiter::LoadText(CStream& stream)
{
    if (EmiterParseText(stream, *this) == 0)
    {
        TraceLog("Mesh %s: the particle emitter definition %s\n", m_strName.c_str(), EmiterParseError());
        return 0;
    }
    ResolveResources();
    UpdateEmitterInfo();
    return 1;
}

void CParticlesEmiter::ClearBase()
{
    std::fill(std::begin(m_abyCellFlags), std::end(m_abyCellFlags), 0);
    std::fill(std::begin(m_adwFootprints), std::end(m_adwFootprints), 0);
    std::fill(std::begin(m_aqwRotatedFlags), std::end(m_aqwRotatedFlags), 0);
}

// The tests for negative indices matter as much as the upper bounds: callers cast the indices to
// size_t once this returns true.
bool CParticlesEmiter::IsUsable(const CPairParticleEmiter& pair) const
{
    return pair.EmiterIndex >= 0 && pair.ParticleIndex >= 0 &&
           pair.EmiterIndex < static_cast<int32_t>(emitters.size()) &&
           pair.ParticleIndex < static_cast<int32_t>(particles.size());
}

// Works in three passes: mark what the usable pairs refer to, squeeze the unmarked entries out of
// both lists, then rewrite the pairs with the new indices. With emitters 0 and 2 of three in use,
// the number table goes from {0, -1, 0} to {0, -1, 1}, so a pair naming emitter 2 then names
// emitter 1. The order of the surviving entries is kept.
void CParticlesEmiter::Compact()
{
    // In these tables -1 means unused. The marking pass writes 0 merely as "used"; the final index
    // replaces it in renumber.
    std::vector<int32_t> emiterNumbers(emitters.size(), -1);
    std::vector<int32_t> particleNumbers(particles.size(), -1);
    int32_t dropped = 0;
    CRefSerializableArray<CPairParticleEmiter> kept;
    for (const TRefHolder<CPairParticleEmiter>& pair : pairs)
    {
        // A negative index drops the pair without counting it, so the trace reports only indices
        // past the end of a list.
        if (pair->EmiterIndex < 0 || pair->ParticleIndex < 0)
            continue;
        if (!IsUsable(*pair))
        {
            ++dropped;
            continue;
        }
        emiterNumbers[static_cast<size_t>(pair->EmiterIndex)] = 0;
        particleNumbers[static_cast<size_t>(pair->ParticleIndex)] = 0;
        kept.push_back(pair);
    }
    if (dropped > 0)
        TraceLog("Mesh %s: %d pairs naming emitters or particles that do not exist are dropped\n", m_strName.c_str(),
                 dropped);

    const auto renumber = [](auto& list, std::vector<int32_t>& numbers)
    {
        std::remove_reference_t<decltype(list)> used;
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (numbers[i] < 0)
                continue;
            numbers[i] = static_cast<int32_t>(used.size());
            used.push_back(list[i]);
        }
        list.swap(used);
    };
    renumber(emitters, emiterNumbers);
    renumber(particles, particleNumbers);
    // The kept pairs still hold old indices here, and every one of them was marked above, so no
    // lookup can yield -1. The holders refer to the same records as the old list, which are
    // changed in place.
    for (TRefHolder<CPairParticleEmiter>& pair : kept)
    {
        pair->EmiterIndex = emiterNumbers[static_cast<size_t>(pair->EmiterIndex)];
        pair->ParticleIndex = particleNumbers[static_cast<size_t>(pair->ParticleIndex)];
    }
    pairs.swap(kept);
    UpdateEmitterInfo();
}

// Can be run again on the same definitions, because each particle first gives back what it held
// and LoadPlaneMask replaces the old mask.
void CParticlesEmiter::ResolveResources()
{
    for (TRefHolder<CEmiterDef>& emiter : emitters)
    {
        if (emiter->surface[0] == CEmiterDef::SurfacePlane && !emiter->planeMaskName.IsEmpty())
            LoadPlaneMask(*emiter);
    }
    for (TRefHolder<CParticleDef>& particle : particles)
    {
        particle->ReleaseResources();
        bool needsTexture = false;
        if (particle->type == CParticleDef::TypeMesh)
        {
            if (std::strchr(particle->mesh.c_str(), '*') != nullptr)
                AppendWildcardMeshes(particle->mesh, particle->meshes);
            // Covers plain names as well as wildcards that matched nothing; the latter are tried
            // as a literal name.
            if (particle->meshes.empty())
            {
                if (CMesh* mesh = CMeshCache::Get(particle->mesh, -1))
                    particle->meshes.push_back(mesh);
            }
            // A mesh reloaded in place is already cached: a particle naming it must not hold it.
            const auto self = std::find(particle->meshes.begin(), particle->meshes.end(), this);
            if (self != particle->meshes.end())
            {
                TraceLog("Mesh %s: a particle names the emitter itself; it shows its texture\n", m_strName.c_str());
                for (auto it = self; it != particle->meshes.end(); ++it)
                {
                    // Each occurrence in the list took its own cache reference, so each one is
                    // released before the entries are erased.
                    if (*it == this)
                        CMeshCache::Release(this);
                }
                particle->meshes.erase(std::remove(particle->meshes.begin(), particle->meshes.end(), this),
                                       particle->meshes.end());
            }
            for (CMesh* mesh : particle->meshes)
                needsTexture = needsTexture || LacksTexture(mesh);
        }
        // A mesh particle whose meshes cannot be had shows its texture instead.
        if (particle->meshes.empty() || needsTexture)
            particle->particleTexture = ResolveMeshTexture(particle->texture);
    }
}

// Loads the mask texture and lists the pixels that qualify as emission points. Without a first
// frame the size stays 0 by 0 and the point list empty.
void CParticlesEmiter::LoadPlaneMask(CEmiterDef& emiter)
{
    // The new texture is fetched before the old one is released, so reloading the same mask does
    // not give up its reference in between.
    CTexture* mask = ResolveMeshTexture(emiter.planeMaskName);
    emiter.ReleaseMask();
    emiter.planeMask = mask;
    emiter.maskWidth = 0;
    emiter.maskHeight = 0;
    CTextureFrame* frame = mask != nullptr ? mask->GetFrame(0) : nullptr;
    if (frame == nullptr)
        return;
    emiter.maskWidth = frame->m_width;
    emiter.maskHeight = frame->m_height;
    const uint32_t* pixels = frame->Lock();
    // Computed in 64 bits with negative sizes taken as 0, so the comparison with the frame's pixel
    // count cannot be fooled by overflow.
    const int64_t area = static_cast<int64_t>(std::max(frame->m_width, 0)) * std::max(frame->m_height, 0);
    if (pixels != nullptr && frame->m_format == CTextureFrame::FormatArgb && area <= frame->GetPixelWords())
    {
        const bool black = emiter.planeMaskMode != 0;
        for (int32_t row = 0; row < frame->m_height; ++row)
        {
            for (int32_t column = 0; column < frame->m_width; ++column)
            {
                const uint32_t pixel = pixels[static_cast<size_t>(row) * static_cast<size_t>(frame->m_width) +
                                              static_cast<size_t>(column)];
                // A nonzero mask mode picks the opaque black pixels, mode 0 all the others. The
                // whole word is compared, so black with a different alpha does not count as black.
                if ((pixel == OpaqueBlack) == black)
                    emiter.planeMaskPoints.push_back((row << 16) + column);
            }
        }
    }
    else if (pixels != nullptr)
        TraceLog("Mesh %s: the plane mask %s has no pixels to read; the emitter has no points\n", m_strName.c_str(),
                 emiter.planeMaskName.c_str());
    frame->Unlock();
}

// Particle meshes are left as they are; a particle without a texture of its own has nothing to
// repoint.
void CParticlesEmiter::ResolveTextures()
{
    for (TRefHolder<CEmiterDef>& emiter : emitters)
    {
        if (emiter->surface[0] == CEmiterDef::SurfacePlane && !emiter->planeMaskName.IsEmpty())
            LoadPlaneMask(*emiter);
    }
    for (TRefHolder<CParticleDef>& particle : particles)
    {
        if (particle->particleTexture != nullptr)
            RepointMeshTexture(particle->particleTexture);
    }
}

bool CParticlesEmiter::IsTrail() const
{
    return !particles.empty() && particles.front()->type == CParticleDef::TypeTrail;
}

int32_t CParticlesEmiter::HitTest(CGeneric*)
{
    return 0;
}

// Finds the latest end among the usable pairs, in game steps. At rate 20, a start of 0.5 s, an
// emitter time of 1 s, a pause of 0.25 s and 3 loops give 10 + 20 * 3 + 5 * 2 = 80.
void CParticlesEmiter::UpdateEmitterInfo()
{
    CInfo& info = GetInfo();
    int64_t longest = 0;
    bool endless = false;
    for (const TRefHolder<CPairParticleEmiter>& pair : pairs)
    {
        if (!IsUsable(*pair))
            continue;
        const CEmiterDef& emiter = *emitters[static_cast<size_t>(pair->EmiterIndex)];
        const int64_t start = Steps(pair->time, gameRate);
        const int64_t period = Steps(emiter.time, gameRate);
        const int64_t pause = Steps(pair->loopPause, gameRate);
        // Counts the repeats after the first run, so a pause falls only between runs. An endless
        // pair adds just its first run to the length and is reported through the flag instead.
        int64_t runs = 0;
        if (pair->loopMode == CPairParticleEmiter::LoopEndless)
            endless = true;
        else if (pair->loopMode == CPairParticleEmiter::LoopCounted)
            runs = std::max<int64_t>(pair->loopCount - 1, 0);
        longest = std::max(longest, start + period * (runs + 1) + pause * runs);
    }
    info.m_emitTicks = static_cast<int32_t>(std::min<int64_t>(longest, std::numeric_limits<int32_t>::max()));
    info.m_bEndlessEmitter = endless;
}

void CParticlesEmiter::Scale(float factor)
{
    const auto scaleSamples = [factor](CCurveSet& curves, int32_t slots)
    {
        for (int32_t slot = 0; slot < slots; ++slot)
        {
            // The factor 0.00390625 is 1/256. With a scale of 64, a sample of 512 becomes 128,
            // whereas a size of 2 becomes 128 without that division.
            for (float& sample : curves.samples[slot].samples)
                sample = sample * factor * 0.00390625f;
        }
    };
    for (TRefHolder<CEmiterDef>& emiter : emitters)
    {
        for (float& value : emiter->sphere)
            value *= factor;
        for (float& value : emiter->cubic)
            value *= factor;
        for (float& value : emiter->plane)
            value *= factor;
        // Slots 0 to 2 are the emitter's trajectories; a particle has a minimum and a maximum per
        // axis and therefore uses slots 0 to 5. The remaining curves are not lengths and keep
        // their values.
        scaleSamples(emiter->curves, 3);
    }
    for (TRefHolder<CParticleDef>& particle : particles)
    {
        particle->faceSize *= factor;
        particle->faceWidth *= factor;
        particle->faceHeight *= factor;
        for (float& value : particle->face)
            value *= factor;
        particle->trail *= factor;
        for (int32_t i = 0; i < 6; ++i)
            particle->gravity[i] *= factor;
        scaleSamples(particle->curves, 6);
    }
}
