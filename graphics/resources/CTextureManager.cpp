/*
 * Keeps textures in one list sorted by name and counts references to them, so a second request for
 * a name gets the texture already there. Load, LoadBitmap and Create add to the list, and Release
 * deletes a texture when its count runs out. Select passes the chosen frame to SelectFrame;
 * MakeResident then puts it on the device and evicts the frames used longest ago when there is no
 * room. StartFrame must run between frames, since its count orders the evictions. Rereading a file
 * swaps new frames into the same texture object, so pointers to the texture stay valid.
 */
#include "graphics/resources/CTextureManager.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CSWDFileSystem.h"
#include "core/ConsoleNames.h"
#include "core/ConsoleParsing.h"
#include "core/TraceLog.h"
#include "graphics/CDebugScreen.h"
#include "graphics/device/DeviceTextures.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/meshes/MeshTextureHooks.h"
#include "graphics/resources/TexturePictures.h"
#include "graphics/services/CBmpCodec.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"

#include <algorithm>
#include <cstring>

namespace
{

// Holds the newest manager. Each manager remembers the one before it, so together they form a
// chain that the destructors unwind.
CTextureManager*& Installed()
{
    static CTextureManager* manager = nullptr;
    return manager;
}

// A file time of 0 counts as no file.
bool FileExists(const char* name)
{
    return name != nullptr && CSWDFileSystem::Instance().GetFileTime(name) != 0;
}

bool IsGeneratedName(const CStr& name)
{
    // The length test keeps a lone "#" from serving as both ends: "#map#" and "##" pass, "#" does
    // not.
    const auto length = static_cast<size_t>(name.GetLength());
    return length >= 2 && name.c_str()[0] == '#' && name.c_str()[length - 1] == '#';
}

// One queued upload. It carries a reference to the frame, which RunDeviceOnlyUpload gives back.
struct DeviceOnlyUpload
{
    CTextureFrame* frame;
};

void RunDeviceOnlyUpload(void* context)
{
    auto* work = static_cast<DeviceOnlyUpload*>(context);
    // The manager is looked up when the work runs, because the one that queued it may be gone by
    // then. The reference and the work item are given up in either case, or both would leak.
    if (CTextureManager* manager = CTextureManager::Current())
    {
        // Without pixels there is nothing to upload.
        if (work->frame->GetPixels() != nullptr)
            manager->MakeResident(*work->frame, CTextureFrame::FullDetail);
    }
    work->frame->Release();
    delete work;
}

// What the meshes ask of a texture: the file it came from, the name it was asked for and pointing it elsewhere.
const char* TextureFileName(const CTexture* texture)
{
    return texture->m_name.c_str();
}

// Falls back on the part of the file name after the last backslash: "Textures\Wall.tex" gives
// "Wall.tex", and a name without a backslash is returned whole. The pointer leads into the
// texture's own strings, so it must not be kept after the texture is renamed or deleted.
const char* TextureRequestName(const CTexture* texture)
{
    if (!texture->m_requestName.IsEmpty())
        return texture->m_requestName.c_str();
    const char* name = texture->m_name.c_str();
    const char* slash = std::strrchr(name, '\\');
    return slash != nullptr ? slash + 1 : name;
}

int32_t TextureSetFile(CTexture* texture, const char* path)
{
    // The force argument is 0, so a mesh that asks for the file already loaded causes no second
    // read.
    CTextureManager* manager = CTextureManager::Current();
    return manager != nullptr ? manager->SetFile(*texture, path, 0) : 0;
}

} // namespace

int32_t& CTextureManager::TexturesOn()
{
    static int32_t on = 1;
    return on;
}

int32_t& CTextureManager::ReportReloads()
{
    static int32_t on = 0;
    return on;
}

CTextureManager::CTextureManager()
    : m_previousService(TService<CTextureService>::Install(this)), m_previousManager(Installed())
{
    // The earlier manager was saved in the initialiser list, before this write replaces it.
    Installed() = this;
    MeshTextureHooks hooks;
    hooks.fileName = &TextureFileName;
    hooks.shortName = &TextureRequestName;
    hooks.setFile = &TextureSetFile;
    // SetMeshTextureHooks hands back the hooks it replaces; they are kept for the destructor.
    m_previousMeshHooks = std::make_unique<MeshTextureHooks>(SetMeshTextureHooks(hooks));
}

// Gives up the manager's own references first, then the device copies, and last puts back the
// earlier manager, hooks and service. Nested managers must therefore be destroyed in the reverse
// order of their making, or a dead one would be installed again.
CTextureManager::~CTextureManager()
{
    if (m_current != nullptr)
    {
        CTexture* current = m_current;
        m_current = nullptr;
        Release(current);
    }
    for (CTexture* texture : m_held)
        Release(texture);
    m_held.clear();
    // Whatever is still listed belongs to owners that outlive the manager: its frames lose their device copies.
    for (CTexture* texture : m_list)
    {
        for (int32_t i = 0; i < texture->GetFrameCount(); ++i)
        {
            if (CTextureFrame* frame = texture->GetFrame(i))
                GraphReleaseTexture(frame);
        }
    }
    for (CTextureFrame* frame : m_resident)
        GraphReleaseTexture(frame);
    m_resident.clear();
    m_list.clear();
    Installed() = m_previousManager;
    SetMeshTextureHooks(*m_previousMeshHooks);
    TService<CTextureService>::Install(m_previousService);
}

CTextureManager* CTextureManager::Current()
{
    return Installed();
}

// Gives the first position whose name does not sort before the key. That is the list's size when
// all names sort lower, so callers must check the range before they read there.
size_t CTextureManager::LowerBound(const char* name) const
{
    const auto at = std::lower_bound(m_list.begin(), m_list.end(), name, [](const CTexture* texture, const char* key)
                                     { return CompareNoCase(texture->m_name.c_str(), key) < 0; });
    return static_cast<size_t>(at - m_list.begin());
}

int32_t CTextureManager::Find(const char* name) const
{
    if (name == nullptr)
        return -1;
    const size_t at = LowerBound(name);
    // The lower bound may be just a larger name, so equality is tested as well. Among equal names
    // the first one is the answer.
    if (at < m_list.size() && CompareNoCase(m_list[at]->m_name.c_str(), name) == 0)
        return static_cast<int32_t>(at);
    return -1;
}

// A texture whose name is already listed goes in front of its equals, so Find then answers with
// the newest. The name must be set before the call, since it decides the place.
void CTextureManager::Insert(CTexture* texture)
{
    m_list.insert(m_list.begin() + static_cast<std::ptrdiff_t>(LowerBound(texture->m_name.c_str())), texture);
}

void CTextureManager::Remove(CTexture* texture)
{
    // Several textures can share a name, so the run of equal names is walked until the pointer
    // itself matches.
    for (size_t at = LowerBound(texture->m_name.c_str()); at < m_list.size(); ++at)
    {
        if (m_list[at] == texture)
        {
            m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(at));
            return;
        }
        if (CompareNoCase(m_list[at]->m_name.c_str(), texture->m_name.c_str()) != 0)
            break;
    }
    // A texture renamed behind the list's back is still found.
    const auto it = std::find(m_list.begin(), m_list.end(), texture);
    if (it != m_list.end())
        m_list.erase(it);
}

void CTextureManager::Destroy(CTexture* texture)
{
    Remove(texture);
    delete texture;
}

int32_t CTextureManager::ReadInto(CTexture& texture, const char* name, TextureFileInfo& info, uint32_t limit,
                                  uint32_t forced)
{
    // On success the old frames move into scratch and leave with it at return. On failure the
    // texture still has its old frames, and the caller must not apply info.
    CTexture scratch;
    if (TextureReadFile(scratch, name, info, limit, forced) == 0)
        return 0;
    texture.SwapFrames(scratch);
    return 1;
}

// Carries over what ReadInto reported. The dimensions and skipped colours are stored before
// UpdateFlags runs.
void CTextureManager::ApplyInfo(CTexture& texture, const TextureFileInfo& info)
{
    texture.SetDimensions(info.frames, info.sideColours, info.levels, info.variants);
    texture.m_skippedSideColours = info.skippedSideColours;
    texture.UpdateFlags();
}

void CTextureManager::UploadDeviceOnly(CTexture& texture)
{
    if (GetGfxDevice() == nullptr)
        return;
    CTextureFrame* previous = nullptr;
    for (int32_t i = 0; i < texture.GetFrameCount(); ++i)
    {
        CTextureFrame* frame = texture.GetFrame(i);
        // Neighbouring indices may point to one frame; comparing with the previous one queues it
        // once. For frames A, A, B two uploads are queued.
        if (frame == nullptr || frame == previous || !frame->IsDeviceOnly() || frame->HasDeviceCopy())
            continue;
        previous = frame;
        // Read on the game thread, the frame keeps its pixels until the device's thread has uploaded them.
        frame->AddRef();
        // The work item now belongs to RunDeviceOnlyUpload, which deletes it.
        QueueDeviceWork(&RunDeviceOnlyUpload, new DeviceOnlyUpload{frame});
    }
}

CTexture* CTextureManager::Create(int32_t width, int32_t height, int32_t frameCount, uint32_t flags, const char* name,
                                  int32_t bufferSize)
{
    CTexture* texture = CTextureService::Create(width, height, frameCount, flags, name, bufferSize);
    if (texture == nullptr)
        return nullptr;
    // The sizes are recorded here because no file reader has filled them in. Each pixel word takes
    // 4 bytes, so 100 words give a data size of 400.
    for (int32_t i = 0; i < texture->GetFrameCount(); ++i)
    {
        CTextureFrame* frame = texture->GetFrame(i);
        frame->m_pixelCount = frame->GetPixelWords();
        frame->m_dataSize = frame->m_pixelCount * 4;
    }
    texture->SetDimensions(static_cast<uint32_t>(frameCount), 0, 0, 0);
    texture->m_flags = flags;
    // There is no search for the name first: two calls with the same name make two textures.
    Insert(texture);
    return texture;
}

// Shares a listed texture or reads the file. The caller gets a reference either way and must give
// it back through Release. With useDefault set, a null name or a failed read ends in the default
// texture, which may be a shared one.
CTexture* CTextureManager::Load(const char* name, int32_t useDefault, const char* requestName, int32_t maxFrames)
{
    if (name != nullptr)
    {
        const int32_t found = Find(name);
        if (found >= 0)
        {
            // A hit ignores requestName and maxFrames: the texture stays as it was first loaded.
            ++m_list[static_cast<size_t>(found)]->m_refs;
            return m_list[static_cast<size_t>(found)];
        }
    }
    auto* texture = new CTexture;
    TextureFileInfo info;
    // Zero or a negative maxFrames means the general limit: 0 gives 1024, 8 gives 8.
    const uint32_t limit = maxFrames > 0 ? static_cast<uint32_t>(maxFrames) : FrameLimit;
    if (name == nullptr || ReadInto(*texture, name, info, limit, 0) == 0)
    {
        delete texture;
        if (useDefault == 0)
            return nullptr;
        // The default is asked for once: when it cannot be read either, there is no texture.
        if (name != nullptr && CompareNoCase(name, DefaultName) == 0)
        {
            TraceLog("Texture %s cannot be read: no default texture\n", DefaultName);
            return nullptr;
        }
        // Passing 0 for useDefault stops the recursion after one level.
        CTexture* fallback = Load(DefaultName, 0, nullptr, static_cast<int32_t>(FrameLimit));
        if (fallback == nullptr)
            TraceLog("Texture %s cannot be read: no default texture\n", DefaultName);
        return fallback;
    }
    ApplyInfo(*texture, info);
    texture->m_name = name;
    // A request name marks the texture as one that came from a texture file. ReloadAll and
    // ReloadFlagged read again only textures that have one.
    texture->m_requestName = requestName != nullptr ? requestName : name;
    Insert(texture);
    // Comes after ApplyInfo and Insert, so the texture is complete and listed before its frames
    // are queued.
    UploadDeviceOnly(*texture);
    return texture;
}

CTexture* CTextureManager::LoadBitmap(const char* name, bool square, bool colourKey, int32_t& width,
                                      int32_t& height)
{
    if (name == nullptr)
        return nullptr;
    const int32_t found = Find(name);
    if (found >= 0)
    {
        CTexture* texture = m_list[static_cast<size_t>(found)];
        ++texture->m_refs;
        // The picture is read again just for its own size. If that fails, frame 0 gives the size,
        // and without a frame 0 the caller's width and height stay as they were.
        CBmpImage image;
        if (CBmpCodec::Load(name, image))
        {
            width = image.width;
            height = image.height;
        }
        else if (const CTextureFrame* frame = texture->GetFrame(0))
        {
            width = frame->m_width;
            height = frame->m_height;
        }
        return texture;
    }
    if (!FileExists(name))
        return nullptr;
    auto* texture = new CTexture;
    auto* frame = new CTextureFrame;
    frame->m_flags = 0;
    texture->AddFrame(frame);
    if (TextureFrameLoadBmp(*frame, name, square, colourKey, width, height) == 0)
    {
        delete texture;
        return nullptr;
    }
    // No request name is set, because this is not a texture file and the reload functions must not
    // read it as one.
    texture->m_name = name;
    texture->m_flags = 0;
    texture->SetDimensions(1, 0, 0, 0);
    Insert(texture);
    return texture;
}

CTexture* CTextureManager::LoadFromFile(const char* path)
{
    int32_t width = 0;
    int32_t height = 0;
    // The size is asked for but dropped; callers of this form get just the texture.
    return LoadBitmap(path, false, false, width, height);
}

// Answers the references left, or 0 once the texture is deleted. After a 0 the pointer must not be
// used again.
int32_t CTextureManager::Release(CTexture* texture)
{
    if (texture == nullptr)
        return 0;
    const int32_t left = --texture->m_refs;
    if (left > 0)
        return left;
    // Cleared before the deletion, so that m_current cannot point to a dead texture.
    if (texture == m_current)
        m_current = nullptr;
    Destroy(texture);
    return 0;
}

void CTextureManager::Select(CTexture* texture, uint32_t selector, int32_t detail)
{
    if (m_frozen || texture == nullptr)
        return;
    m_selector = selector;
    // The new reference is taken before the old one is given back. When the same texture is
    // selected again and this is its last holder, the other order would delete it here.
    ++texture->m_refs;
    CTexture* previous = m_current;
    m_current = texture;
    if (previous != nullptr)
        Release(previous);
    // The selector is turned into a frame index by the texture. Without a frame at that index,
    // texturing is switched off so that the last bound texture does not show.
    CTextureFrame* frame = texture->GetFrame(static_cast<int32_t>(texture->GetFrameIndex(selector)));
    if (frame != nullptr)
        SelectFrame(*frame, detail);
    else
        GraphTextureEnable(0);
}

void CTextureManager::SelectFrame(CTextureFrame& frame, int32_t detail)
{
    if (TexturesOn() == 0)
    {
        // Returns before the frame is marked as used, so drawing with textures off leaves the byte
        // count and the eviction order alone.
        GraphTextureEnable(0);
        return;
    }
    MakeResident(frame, detail);
    if (frame.HasDeviceCopy())
        GraphSelectTexture(&frame);
    else
        GraphTextureEnable(0);
    // The first selection in a frame adds the bytes; later ones can just raise the detail.
    // Selections at detail 2, 5 and 3 leave m_highestDetail at 5.
    if (frame.m_lastUsed != m_frameNumber)
    {
        m_frameBytes += EstimateDeviceBytes(frame, detail);
        frame.m_highestDetail = detail;
    }
    else if (detail > frame.m_highestDetail)
    {
        frame.m_highestDetail = detail;
    }
    // Written after MakeResident, which reads the recorded use of the other frames to choose what
    // to evict.
    frame.m_lastUsed = m_frameNumber;
}

// Returns at once when the device copy has enough detail: a copy at 3 serves a request for 2, but
// a request for 4 builds a new one. On failure the frame is left without a copy, which SelectFrame
// checks.
void CTextureManager::MakeResident(CTextureFrame& frame, int32_t detail)
{
    if (frame.HasDeviceCopy() && frame.m_residentDetail >= detail)
    {
        // The copy has enough detail but is marked for refresh, so it is created again in place.
        // The frame is already in m_resident and is not added twice.
        if ((frame.m_flags & CTextureFrame::FlagRefresh) != 0)
            GraphCreateTexture(&frame);
        return;
    }
    if (GetGfxDevice() == nullptr)
        return;
    bool sorted = false;
    // A failed pass takes one frame off m_resident and tries again, so the loop ends with a copy
    // or with an empty list.
    for (;;)
    {
        // UnloadFrame also takes the frame out of m_resident. Otherwise the push_back below would
        // list it twice, and it could be chosen as its own victim.
        if (frame.HasDeviceCopy())
            UnloadFrame(frame);
        frame.m_highestDetail = 0;
        frame.m_requestedDetail = detail;
        if (!FrameCanUpload(frame))
            return;
        if (GraphCreateTexture(&frame) != 0)
        {
            m_resident.push_back(&frame);
            return;
        }
        if (m_resident.empty())
            return; // nothing left to evict: the frame draws untextured
        // One sort is enough, since taking frames off the back keeps the order. Last uses of 9, 4
        // and 7 sort to 9, 7, 4, and the frame used at 4 goes first.
        if (!sorted)
        {
            // Most recently used first, so the least recently used frame is last.
            std::stable_sort(m_resident.begin(), m_resident.end(), [](const CTextureFrame* a, const CTextureFrame* b)
                             { return a->m_lastUsed > b->m_lastUsed; });
            sorted = true;
        }
        CTextureFrame* victim = m_resident.back();
        m_resident.pop_back();
        // The victim was already drawn with in this frame, so even the oldest frame is still in
        // use: the textures of one picture do not fit together.
        if (victim->m_lastUsed == m_frameNumber && ReportReloads() != 0)
            CDebugScreen::Print("Reload %d\n", static_cast<int32_t>(m_frameNumber));
        GraphReleaseTexture(victim);
    }
}

void CTextureManager::UnloadFrame(CTextureFrame& frame)
{
    // A mask texture can be there without the main copy, and it has to be released too.
    if (!frame.HasDeviceCopy() && frame.m_maskTexture == 0)
        return;
    GraphReleaseTexture(&frame);
    // The last entry fills the gap, which changes the order. That does no harm, because
    // MakeResident sorts before it evicts.
    const auto it = std::find(m_resident.begin(), m_resident.end(), &frame);
    if (it != m_resident.end())
    {
        *it = m_resident.back();
        m_resident.pop_back();
    }
}

void CTextureManager::Unload(CTextureFrame& frame)
{
    UnloadFrame(frame);
}

void CTextureManager::UpdateRect(CTextureFrame& frame, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Without a device copy there is nothing to patch, and a device-only frame has no pixels to
    // patch from.
    if (!frame.HasDeviceCopy() || frame.IsDeviceOnly())
        return;
    int32_t rect[4] = {left, top, right, bottom};
    GraphUpdateTexture(&frame, rect);
}

int32_t CTextureManager::SaveBitmap(CTexture* texture, const char* path)
{
    // Saves frame 0 alone; a null texture or one without frames gives 0.
    const CTextureFrame* frame = texture != nullptr ? texture->GetFrame(0) : nullptr;
    return frame != nullptr ? TextureFrameSaveBmp(*frame, path) : 0;
}

void CTextureManager::Hold(CTexture* texture)
{
    // Holding a texture once matters to Purge: with two held references the count could not fall
    // to 1 while it is held, and the texture would stay.
    if (texture == nullptr || std::find(m_held.begin(), m_held.end(), texture) != m_held.end())
        return;
    ++texture->m_refs;
    m_held.push_back(texture);
}

void CTextureManager::Purge()
{
    for (size_t i = 0; i < m_held.size();)
    {
        // A count of 1 means that the reference taken by Hold is the last one.
        if (m_held[i]->m_refs == 1)
        {
            Release(m_held[i]);
            // The last entry moves into the gap and i stays, so the moved one is looked at next:
            // A, B, C without A becomes C, B.
            m_held[i] = m_held.back();
            m_held.pop_back();
        }
        else
        {
            ++i;
        }
    }
    if (m_held.empty())
        m_held.shrink_to_fit();
}

void CTextureManager::UnloadTexture(CTexture& texture)
{
    // Frame 0 decides for the whole texture.
    const CTextureFrame* first = texture.GetFrame(0);
    if (first != nullptr && first->IsDeviceOnly())
        return;
    for (int32_t i = 0; i < texture.GetFrameCount(); ++i)
    {
        if (CTextureFrame* frame = texture.GetFrame(i))
            UnloadFrame(*frame);
    }
}

int32_t CTextureManager::SetFile(CTexture& texture, const char* name, int32_t force)
{
    if (name == nullptr)
        return 0;
    // This comparison respects case, unlike the list: the same name in other letters is read
    // again.
    if (std::strcmp(texture.m_name.c_str(), name) == 0 && texture.GetFrameCount() > 0 && force == 0)
        return FileExists(name) ? 1 : 0;
    UnloadTexture(texture);
    TextureFileInfo info;
    // A failed read leaves the name, the frames and the place in the list as they were. The device
    // copies are already dropped by then, and the next selection makes them again from the kept
    // pixels.
    if (ReadInto(texture, name, info, FrameLimit, 0) == 0)
        return 0;
    texture.SetDimensions(info.frames, info.sideColours, info.levels, info.variants);
    texture.m_skippedSideColours = info.skippedSideColours;
    // The texture leaves the list under its old name and returns under the new one. Renaming it in
    // place would break the sorting that the binary search needs.
    Remove(&texture);
    texture.m_name = name;
    Insert(&texture);
    UploadDeviceOnly(texture);
    return 1;
}

int32_t CTextureManager::Reload(CTexture& texture, uint32_t sideColourMask)
{
    // With skipped colours 0x06, a mask of 0x04 shares a bit and causes a read, while 0x08 shares
    // none and counts as done.
    if ((sideColourMask & texture.m_skippedSideColours) == 0)
        return 1;
    UnloadTexture(texture);
    TextureFileInfo info;
    if (ReadInto(texture, texture.m_name.c_str(), info, FrameLimit, sideColourMask) == 0)
        return 0;
    ApplyInfo(texture, info);
    UploadDeviceOnly(texture);
    return 1;
}

int32_t CTextureManager::ReloadAll(bool butTerrain)
{
    // Works on a copy of the list, so the walk does not depend on changes to m_list.
    const std::vector<CTexture*> list = m_list;
    for (CTexture* texture : list)
    {
        // Comes before the tests below, so textures that are not read again still lose their
        // device copies and are uploaded anew when next selected.
        UnloadTexture(*texture);
        // Textures made by code, the banner and pictures that are not texture files keep their frames.
        if (IsGeneratedName(texture->m_name) || CompareNoCase(texture->m_name.c_str(), BannerName) == 0 ||
            texture->m_requestName.IsEmpty())
            continue;
        if (butTerrain && CompareNoCaseN(texture->m_name.c_str(), "Teren", 5) == 0)
            continue;
        TextureFileInfo info;
        // Stops at the first failure: textures before this one are new, those after it are
        // untouched.
        if (ReadInto(*texture, texture->m_name.c_str(), info, FrameLimit, 0) == 0)
            return 0;
        ApplyInfo(*texture, info);
        UploadDeviceOnly(*texture);
    }
    return 1;
}

int32_t CTextureManager::ReloadSideColors()
{
    const std::vector<CTexture*> list = m_list;
    for (CTexture* texture : list)
    {
        if (texture->m_skippedSideColours == 0)
            continue;
        for (int32_t colour = 0; colour < 16; ++colour)
        {
            // Looks for a colour that was left out of this texture and is now in use. With colours
            // 1 and 3 skipped and just 3 in use, the read happens at 3.
            if ((texture->m_skippedSideColours & (1u << colour)) == 0 || !IsSideColorUsed(colour))
                continue;
            UnloadTexture(*texture);
            TextureFileInfo info;
            if (ReadInto(*texture, texture->m_name.c_str(), info, FrameLimit, 0) == 0)
                return 0;
            ApplyInfo(*texture, info);
            UploadDeviceOnly(*texture);
            // One read replaces all the frames of the texture, so further colours need no read of
            // their own.
            break;
        }
    }
    return 1;
}

int32_t CTextureManager::UnloadAll()
{
    for (CTexture* texture : m_list)
    {
        for (int32_t i = 0; i < texture->GetFrameCount(); ++i)
        {
            CTextureFrame* frame = texture->GetFrame(i);
            if (frame == nullptr)
                continue;
            // Called for each frame directly, because UnloadTexture would pass over device-only
            // textures, and their copies must go as well.
            UnloadFrame(*frame);
            frame->m_written = 1;
            // Without pixels in memory the frame cannot be uploaded again, so the texture is
            // flagged for ReloadFlagged to read from its file.
            if (frame->GetPixels() == nullptr || frame->HasDeviceCopy())
            {
                GraphReleaseTexture(frame);
                texture->m_reloadFlag = 1;
            }
        }
    }
    // Frames that belong to no listed texture lose their copies too: the device is going.
    for (CTextureFrame* frame : m_resident)
        GraphReleaseTexture(frame);
    m_resident.clear();
    return static_cast<int32_t>(m_list.size());
}

int32_t CTextureManager::ReloadFlagged()
{
    // SetFile takes a texture out of m_list and puts it back, which would upset a walk over m_list
    // itself.
    const std::vector<CTexture*> list = m_list;
    for (CTexture* texture : list)
    {
        if (texture->m_reloadFlag == 0)
            continue;
        // Textures made by code have no file: they are filled again by their owners.
        if (!texture->m_requestName.IsEmpty())
            SetFile(*texture, CStr(texture->m_name).c_str(), 1);
        // Cleared whether or not the read succeeded, so a missing file is not tried again at the
        // next call.
        texture->m_reloadFlag = 0;
    }
    return static_cast<int32_t>(m_list.size());
}

int64_t CTextureManager::MemoryTotal() const
{
    int64_t total = 0;
    for (const CTexture* texture : m_list)
    {
        // A leading "#" is enough to leave a texture out here, a looser test than IsGeneratedName
        // makes.
        if (texture->m_name.c_str()[0] == '#')
            continue;
        // A frame used at several indices of one texture counts once. The record starts afresh for
        // the next texture.
        std::vector<const CTextureFrame*> seen;
        for (int32_t i = 0; i < texture->GetFrameCount(); ++i)
        {
            const CTextureFrame* frame = texture->GetFrame(i);
            if (frame == nullptr || std::find(seen.begin(), seen.end(), frame) != seen.end())
                continue;
            seen.push_back(frame);
            // Grey frames take 1 byte a pixel and the others 4: 100 pixels count as 100 or 400.
            total += frame->m_format == CTextureFrame::FormatGrey ? frame->m_pixelCount : frame->m_pixelCount * 4;
        }
    }
    return total;
}

void CTextureManager::StartFrame()
{
    // The new number makes the next selection of a frame count as its first, so its bytes are
    // added again from zero.
    ++m_frameNumber;
    m_frameBytes = 0;
}

// Like the functions below, it looks up the manager at the time of the call, so callers need not
// hold a pointer to one.
CTexture* TextureLoadBitmap(const char* name, bool square, bool colourKey, int32_t& width, int32_t& height)
{
    CTextureManager* manager = CTextureManager::Current();
    return manager != nullptr ? manager->LoadBitmap(name, square, colourKey, width, height) : nullptr;
}

int32_t TextureFind(const char* name)
{
    CTextureManager* manager = CTextureManager::Current();
    return manager != nullptr ? manager->Find(name) : -1;
}

int32_t TextureReloadAll()
{
    CTextureManager* manager = CTextureManager::Current();
    // No manager means nothing to read, which counts as success: 1, as from a full reload.
    return manager != nullptr ? manager->ReloadAll(false) : 1;
}

int32_t TextureReloadAllButTerrain()
{
    CTextureManager* manager = CTextureManager::Current();
    return manager != nullptr ? manager->ReloadAll(true) : 1;
}

int32_t TextureReloadSideColors()
{
    CTextureManager* manager = CTextureManager::Current();
    return manager != nullptr ? manager->ReloadSideColors() : 1;
}

int32_t TextureUnloadAll()
{
    CTextureManager* manager = CTextureManager::Current();
    return manager != nullptr ? manager->UnloadAll() : 0;
}

int32_t TextureReloadFlagged()
{
    CTextureManager* manager = CTextureManager::Current();
    return manager != nullptr ? manager->ReloadFlagged() : 0;
}

int64_t TextureMemoryTotal()
{
    CTextureManager* manager = CTextureManager::Current();
    return manager != nullptr ? manager->MemoryTotal() : 0;
}

namespace
{

int32_t PrintTextureMemory()
{
    const int64_t bytes = TextureMemoryTotal();
    if (CConsole* console = CConsole::GetInstance())
        console->Print("Texture memory: %d KB\n", static_cast<int32_t>(bytes / 1024));
    // The total has 64 bits and the console result 32, so larger totals are cut to INT32_MAX
    // instead of wrapping to a negative number.
    return static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
}

} // namespace

// The two switches are tied to function-level statics and the commands to free functions, so the
// entries keep working when a manager is replaced or gone.
void RegisterTextureConsoleEntries()
{
    CConsoleVar on;
    on.InitInt(ConsoleNames::GraphTextures, &CTextureManager::TexturesOn())
        .SetHelp("Textures on (1) or everything drawn untextured (0).");
    RegisterConsoleVar(on);
    CConsoleVar report;
    report.InitInt(ConsoleNames::GraphReportReloads, &CTextureManager::ReportReloads())
        .SetHelp("Reports on the debug screen when a texture used in the frame had to make room for another.");
    RegisterConsoleVar(report);
    CConsoleVar reload;
    reload.InitCommandRetInt(ConsoleNames::GraphReloadTextures, &TextureReloadAll)
        .SetHelp("Reads every texture file again.");
    RegisterConsoleVar(reload);
    CConsoleVar reloadButTerrain;
    reloadButTerrain.InitCommandRetInt(ConsoleNames::GraphReloadTexturesButTerrain, &TextureReloadAllButTerrain)
        .SetHelp("Reads every texture file again except the terrain's.");
    RegisterConsoleVar(reloadButTerrain);
    CConsoleVar memory;
    memory.InitCommandRetInt(ConsoleNames::GraphTextureMemory, &PrintTextureMemory)
        .SetHelp("Prints the bytes of texture pixels in memory.");
    RegisterConsoleVar(memory);
}
