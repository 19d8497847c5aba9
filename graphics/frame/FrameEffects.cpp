// The frame's particle effects (click and global), the per-game state of the frame and its saved-game record, and
// the players' banners.
#include "graphics/frame/FrameEffects.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/PlayerBanners.h"
#include "core/CObjectArchive.h"
#include "core/CSWDFileSystem.h"
#include "core/ResourcePath.h"
#include "core/TraceLog.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/frame/CPlacementPreviews.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/SelectionFrame.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/MeshFactory.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/CursorParticles.h"
#include "graphics/particles/ParticleDraw.h"
#include "graphics/particles/ParticleQuality.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "graphics/services/RendererEffectsRecord.h"
#include "objects/CGeneric.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstring>

namespace
{

// The order is that of the global effect numbers, which index both this table and the loaded
// effects. Each name is also a file name in the Particles folder, so renaming an entry changes
// what is loaded.
constexpr const char* GlobalEffectNames[GlobalEffectCount] = {"COMMAND_SELECTION", "COMMAND_SELECTION_BRIDGE",
                                                              "COMMAND_SELL", "MAGICMIRROR_MARKER"};
// The banner folder's string: banner names of the player table are files of it.
constexpr int32_t StrTextures = 4096;
constexpr int32_t MaxBannerFrames = 1024;
constexpr uint32_t BannerPlayerMask = 0xFFFFFF;
// Cells of this type carry bridges: the selection effect there is the bridge's.
constexpr uint32_t BridgeCellType = 5;

// One mesh name stands for several candidate paths; a single one known to the file system is
// enough.
bool MeshFileExists(const char* name)
{
    CStr paths[MeshFileCount];
    MeshFilePaths(name, paths);
    CSWDFileInfo info;
    return std::any_of(std::begin(paths), std::end(paths),
                       [&](const CStr& path) { return CSWDFileSystem::Instance().Lookup(path, info) != nullptr; });
}

// The emitter of that name when the file system holds it, with a reference; null otherwise.
CParticlesEmiter* TakeEmitter(const char* name)
{
    // Looking for the file first keeps the name of an absent effect from reaching the mesh cache;
    // the caller just leaves its slot empty.
    if (!MeshFileExists(name))
        return nullptr;
    CMesh* mesh = CMeshCache::Get(name, -1);
    if (mesh == nullptr)
        return nullptr;
    if (mesh->GetKind() != CMesh::KindEmitter)
    {
        TraceLog("Frame effect %s: not a particle emitter\n", name);
        // The reference from the cache is given back here, because the caller gets null and has
        // nothing to release.
        CMeshCache::Release(mesh);
        return nullptr;
    }
    return static_cast<CParticlesEmiter*>(mesh);
}

// Entries with a null first pointer hold no particles, so a list that is not empty can still have
// nothing to show.
bool HasParticles(const CParticles& particles)
{
    const std::vector<CParticlesEntry>& entries = particles.GetEntries();
    return std::any_of(entries.begin(), entries.end(), [](const CParticlesEntry& e) { return e.first != nullptr; });
}

// Runs a new effect until it shows particles, so that it does not start empty on the screen.
void WarmUp(CParticles& particles)
{
    // The limit ends the loop for an effect that shows nothing even after EffectWarmUpSteps steps.
    for (int32_t i = 0; i < EffectWarmUpSteps && !HasParticles(particles); ++i)
        particles.Step();
}

// Without the hook the tick stays at 0, and GraphStepEffects then does no more than one step until
// its stored tick is reset.
uint32_t InterfaceTick()
{
    const auto getTick = GetGraphicsHooks().getInterfaceTick;
    return getTick != nullptr ? getTick() : 0;
}

// Lets go of what the frame holds from the running game: selected objects, the picked item and the
// placement previews. It also turns previews and selection effects on again, overriding a 0 set
// from the console.
void ResetGameState(bool resetBudget)
{
    ReleaseSelectionFrameObjects();
    ReleasePickedDynamicObject();
    PlacementPreviews().Clear();
    GetFrameSwitches().previewsAndSelection = 1;
    if (resetBudget)
        ParticlesResetFrameBudget();
}

// A player's banner is the frame with the player's number in one shared texture. The result is
// null unless its pixels are in memory and number at least BannerSide * BannerSide, so callers may
// write that many words without a further test.
CTextureFrame* BannerImage(int32_t player)
{
    CTexture* banner = GetFrameResources().banner.Get();
    if (banner == nullptr || player < 0 || player >= banner->GetFrameCount())
        return nullptr;
    CTextureFrame* image = banner->GetFrame(player);
    return image != nullptr && image->GetPixels() != nullptr &&
                   image->GetPixelWords() >= BannerSide * BannerSide
               ? image
               : nullptr;
}

// The banner image is new: its device copy goes so that the next selection uploads it.
void BannerChanged(CTextureFrame& image)
{
    if (image.HasDeviceCopy())
        TextureService().Unload(image);
}

} // namespace

FrameEffects& GetFrameEffects()
{
    // Created at the first call and shared by all callers; references to it stay valid between
    // calls.
    static FrameEffects effects;
    return effects;
}

const char* GlobalEffectName(int32_t which)
{
    return which >= 0 && which < GlobalEffectCount ? GlobalEffectNames[which] : "";
}

// Each slot is emptied before its file is looked for, so after a reload a missing or unusable file
// leaves an empty slot with life 0, not the old effect.
void GraphLoadClickEffects()
{
    FrameEffects& effects = GetFrameEffects();
    const int32_t width = GraphDevice().screenWidth;
    for (int32_t i = 0; i < ClickEffectCount; ++i)
    {
        ClickEffectSlot& slot = effects.clicks[i];
        slot.particles.reset();
        slot.life = 0;
        char name[32];
        // The number has at least two digits: slot 3 reads Particles\Cursor03.
        std::snprintf(name, sizeof name, "Particles\\Cursor%02d", i);
        CParticlesEmiter* emitter = TakeEmitter(name);
        if (emitter == nullptr)
            continue;
        slot.particles = SetupCursorParticles(*emitter, width);
        if (slot.particles != nullptr)
        {
            slot.life = 1;
            WarmUp(*slot.particles);
        }
        // Gives back the reference from TakeEmitter whether or not the setup worked.
        CMeshCache::Release(emitter);
    }
}

void GraphLoadGlobalEffects()
{
    FrameEffects& effects = GetFrameEffects();
    for (int32_t i = 0; i < GlobalEffectCount; ++i)
    {
        effects.globals[i].reset();
        char name[64];
        std::snprintf(name, sizeof name, "Particles\\%s", GlobalEffectNames[i]);
        CParticlesEmiter* emitter = TakeEmitter(name);
        if (emitter == nullptr)
            continue;
        auto particles = std::make_unique<CParticles>();
        // If the setup fails, the new particles are freed at the end of the pass through the loop
        // and the slot keeps its null.
        if (particles->SetupFromMesh(nullptr, emitter) != 0)
        {
            WarmUp(*particles);
            effects.globals[i] = std::move(particles);
        }
        CMeshCache::Release(emitter);
    }
}

CParticles* GetClickEffect(int32_t slot)
{
    return slot >= 0 && slot < ClickEffectCount ? GetFrameEffects().clicks[slot].particles.get() : nullptr;
}

CParticles* GetGlobalEffect(int32_t which)
{
    return which >= 0 && which < GlobalEffectCount ? GetFrameEffects().globals[which].get() : nullptr;
}

// Starts the loaded effect again from the mesh it already has, without reading files. Unlike
// loading, it does no warm-up steps.
void GraphStartClickEffect(int32_t slot)
{
    CParticles* particles = GetClickEffect(slot);
    if (particles == nullptr || particles->GetMesh() == nullptr)
        return;
    GetFrameEffects().clicks[slot].life = 1;
    particles->SetupFromMesh(nullptr, particles->GetMesh());
}

void GraphStepEffects()
{
    FrameEffects& effects = GetFrameEffects();
    const uint32_t tick = InterfaceTick();
    // Several frames can fall within one interface tick; the effects then advance once, so their
    // speed does not depend on the frame rate. The stored tick is 64 bits wide so that -1, set on
    // release, differs from every 32-bit tick.
    if (effects.lastStepTick == static_cast<int64_t>(tick))
        return;
    effects.lastStepTick = tick;
    const bool paused = IsGamePaused() != 0;
    // The previews are stepped in a paused game too, but are told of the pause.
    PlacementPreviews().StepParticles(tick, paused);
    for (int32_t i = 0; i < ClickEffectCount; ++i)
    {
        ClickEffectSlot& slot = effects.clicks[i];
        // life falls by one with each step, and a slot at 0 is passed over until it is started
        // again.
        if (slot.particles == nullptr || slot.life <= 0)
            continue;
        --slot.life;
        // A result of 0 means that the effect has run out: the local player, if there is one,
        // forgets it, while the particles stay loaded for the next start.
        if (slot.particles->Step() == 0)
        {
            if (CLocalPlayer* local = CGame::GetLocalController())
                local->ClearClickEffect(i);
        }
    }
    // Click effects have already been stepped at this point and so go on during a pause; the
    // global effects stand still.
    if (paused)
        return;
    for (std::unique_ptr<CParticles>& global : effects.globals)
    {
        if (global != nullptr)
            global->Step();
    }
}

void DrawGlobalEffectAt(int32_t which, CGeneric* object)
{
    CParticles* particles = GetGlobalEffect(which);
    if (particles == nullptr || particles->GetMesh() == nullptr || object == nullptr)
        return;
    const CShort3& p = object->GetPosition();
    WorldTransform.SetRotation(0, 0, 0);
    // Position units of 1/256 cell become cells. The mask takes off the top three bits of z, which
    // are not height: 0x2180 becomes 0x180 = 384, or 1.5 cells. The world transform is left
    // changed, so callers that need the old one must save it.
    WorldTransform.SetTranslation(static_cast<float>(static_cast<uint16_t>(p.x)) / 256.0f,
                                  static_cast<float>(static_cast<uint16_t>(p.y)) / 256.0f,
                                  static_cast<float>(p.z & 0x1FFF) / 256.0f);
    particles->GetMesh()->DrawParticles(nullptr, particles, 0, ParticleDrawMeshArg);
}

void ReleaseFrameEffects()
{
    FrameEffects& effects = GetFrameEffects();
    for (ClickEffectSlot& slot : effects.clicks)
    {
        slot.particles.reset();
        slot.life = 0;
    }
    for (std::unique_ptr<CParticles>& global : effects.globals)
        global.reset();
    // Makes the next GraphStepEffects run whatever the tick is.
    effects.lastStepTick = -1;
}

void GraphResetGame()
{
    ResetGameState(true);
}

void GraphResetGameKeepBudget()
{
    ResetGameState(false);
}

// Collects pointers to the selected objects, the objects the previews follow and the picked item,
// and writes them as one record. The order within each list is kept. With nothing picked the cast
// of null gives null, which is stored as such.
void GraphSaveState(CObjectArchive& archive)
{
    CRendererEffectsRecord record;
    for (CGeneric* object : GetObjectsInSelectionFrame())
        record.selection.push_back(object);
    for (const CPlacementPreview& preview : PlacementPreviews().GetRecords())
        record.followed.push_back(preview.followed);
    record.picked = dynamic_cast<CSerializable*>(GetPickedDynamicObject());
    WriteRendererEffects(archive, record);
}

int32_t GraphLoadState(CObjectArchive& archive)
{
    return ReadRendererEffects(archive);
}

void GraphClearBanner(int32_t player)
{
    CTextureFrame* image = BannerImage(player);
    if (image == nullptr)
        return;
    // Sets each pixel word to 0, alpha included, and then drops the device copy; without that the
    // old banner would stay on the screen.
    std::fill_n(image->GetPixels(), BannerSide * BannerSide, 0u);
    BannerChanged(*image);
}

int32_t GraphLoadBanner(const char* fileName, int32_t player)
{
    // The top eight bits of the argument are not part of the number: 0x01000003 means player 3.
    // The mask also makes the result non-negative, so the upper limit is the one left to test.
    const int32_t number = static_cast<int32_t>(static_cast<uint32_t>(player) & BannerPlayerMask);
    CTextureFrame* target = BannerImage(number);
    if (fileName == nullptr || *fileName == 0 || number >= BannerPlayers || target == nullptr)
    {
        TraceLog("Banner %s: no banner image for player %d\n", fileName != nullptr ? fileName : "", player);
        return 0;
    }
    CTexture* picture = TextureLoad(fileName, 0, nullptr, MaxBannerFrames);
    if (picture == nullptr)
    {
        TraceLog("Banner %s: the picture does not load\n", fileName);
        return 0;
    }
    for (int32_t i = 0; i < picture->GetFrameCount(); ++i)
    {
        if (CTextureFrame* image = picture->GetFrame(i))
            image->m_flags |= CTextureFrame::FlagFullDetail;
    }
    const CTextureFrame* first = picture->GetFrameCount() > 0 ? picture->GetFrame(0) : nullptr;
    int32_t copied = 0;
    // Frame 0 alone is used, and it must have exactly the banner's size: nothing is scaled or
    // cropped. The word count is tested separately, because the copy reads BannerSide * BannerSide
    // words whatever the stated size.
    if (first == nullptr || first->m_width != BannerSide || first->m_height != BannerSide ||
        first->GetPixels() == nullptr || first->GetPixelWords() < BannerSide * BannerSide)
        TraceLog("Banner %s: not a %d x %d picture\n", fileName, BannerSide, BannerSide);
    else
    {
        std::copy_n(first->GetPixels(), BannerSide * BannerSide, target->GetPixels());
        BannerChanged(*target);
        copied = 1;
    }
    // The pixels have been copied, so the picture is released on success and on failure alike.
    TextureRelease(picture);
    return copied;
}

// Accepts a plain file name such as red.tga. Separators and colons are refused, and so is ".." at
// any place, which also rules out a name like a..b.tga.
bool IsBareBannerName(const char* name)
{
    if (name == nullptr || *name == 0 || std::strcmp(name, ".") == 0 || std::strstr(name, "..") != nullptr)
        return false;
    return std::strpbrk(name, "\\/:") == nullptr;
}

int32_t GraphLoadPlayerBanner(const CGamePlayer* player)
{
    if (player == nullptr)
        return 0;
    const CStr& name = PlayerTableBanner(player->m_number);
    // No banner chosen is an ordinary case and leaves no trace line, unlike the refused name
    // below.
    if (name.IsEmpty())
        return 0;
    if (!IsBareBannerName(name))
    {
        TraceLog("Banner of player %d: \"%s\" is not a file name of the banner folder\n", player->m_number,
                 name.c_str());
        return 0;
    }
    CStr path;
    FormatResourcePath(path, StrTextures, name.c_str());
    return GraphLoadBanner(path, player->m_number);
}

// Loads the meshes anew in three steps: note the names, let go of the meshes, fetch them again.
// The preloaded meshes are released before the fetch as well, since a mesh still held would be
// found in the cache and its file not read.
void GraphReloadEffectMeshes()
{
    FrameResources& r = GetFrameResources();
    CStr names[StatusMeshCount];
    for (int32_t i = 0; i < StatusMeshCount; ++i)
    {
        // The name is copied before Clear, which may give up the last reference to the mesh it
        // belongs to.
        if (CMesh* mesh = r.statusMeshes[i].Get())
            names[i] = mesh->m_strName;
        r.statusMeshes[i].Clear();
    }
    MeshReleasePreloaded();
    for (int32_t i = 0; i < StatusMeshCount; ++i)
    {
        // Slots that were empty have no name and stay empty.
        if (!names[i].IsEmpty())
            r.statusMeshes[i].Adopt(CMeshCache::Get(names[i], -1));
    }
}

bool SelectionEffectOnBridge(const CShort3& p)
{
    if (p.GetLevel() == 1)
        return true;
    const int32_t x = p.GetCellX();
    const int32_t y = p.GetCellY();
    // Level 0 counts as bridge just on cells of the bridge type, and levels other than 0 and 1 do
    // not count. IsCellInside has to come before the array read, because a position off the map
    // would give an index outside cellWord.
    return p.GetLevel() == 0 && IsCellInside(x, y) &&
           (CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask) == BridgeCellType;
}

int32_t SelectionEffectFor(CGeneric& object)
{
    // A flyer in the air takes the bridge effect over any cell; once landed, it is judged by its
    // position like other objects.
    const bool airborne = object.IsFlyingKind() != 0 && object.IsLandedFlyer() == 0;
    return airborne || SelectionEffectOnBridge(object.GetPosition()) ? GlobalEffectSelectionBridge
                                                                     : GlobalEffectSelection;
}

void GraphDrawSelectionEffect(CGeneric* object)
{
    if (object == nullptr)
        return;
    DrawGlobalEffectAt(SelectionEffectFor(*object), object);
}
