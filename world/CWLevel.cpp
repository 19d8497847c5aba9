// The world's level and mission files: reading a level file's head into a world, writing the level file and the
// mission body. The cell layers behind the head come with the terrain loader.

#include "world/CW.h"

#include "app/state/ShellHooks.h"
#include "core/CEntryHeader.h"
#include "core/CObjectArchive.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/NewGuid.h"
#include "core/ResourcePath.h"
#include "core/Translation.h"
#include "editor/services/CEditorService.h"
#include "graphics/services/CRenderHooks.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "world/CTerrainData.h"
#include "world/LevelFiles.h"

#include <cstring>

namespace
{

constexpr uint32_t NoResourcesOption = 0x10;
constexpr int32_t LoadingStageTerrainRead = 2;
constexpr uint32_t WriteCompressed = CStream::ModeWrite | 0x6000;
const char EditorFolder[] = "Editor\\";

// The level's preview picture beside its file ("NAME.bmp"): the world's overview with a black frame. Names starting
// with '!' get none.
void SaveLevelPicture(CW& world, const CStr& levelPath)
{
    constexpr int32_t ExtensionLength = 3;
    if (levelPath.GetLength() < ExtensionLength)
        return;
    const CStr path = CStr(levelPath.c_str(), levelPath.GetLength() - ExtensionLength) + "bmp";
    const char* slash = std::strrchr(path.c_str(), '\\');
    if ((slash != nullptr ? slash[1] : path.c_str()[0]) == '!')
        return;
    CTexture* texture = nullptr;
    RenderHooks().BuildTerrainOverview(&world, &texture, 1);
    CTextureFrame* frame = texture != nullptr ? texture->GetFrame(0) : nullptr;
    if (frame == nullptr)
        return;
    const int32_t width = frame->m_width;
    const int32_t height = frame->m_height;
    if (uint32_t* texels = frame->Lock(); texels != nullptr && frame->GetPixelWords() >= width * height)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            texels[x] = 0;
            texels[(height - 1) * width + x] = 0;
        }
        for (int32_t y = 0; y < height; ++y)
        {
            texels[y * width] = 0;
            texels[y * width + width - 1] = 0;
        }
    }
    frame->Unlock();
    TextureSaveBitmap(texture, path);
    TextureRelease(texture);
}

bool IsGridAligned(int32_t start, int32_t size)
{
    return size >= 1 && start >= 0 && start + size <= CW::GridSize && start % CW::SizeStep == 0 &&
           size % CW::SizeStep == 0;
}

} // namespace

int32_t CW::LoadTerrain(CStream& stream, const CGuid& level, int32_t width, int32_t height, uint32_t versionWord,
                        int32_t left, int32_t top, int32_t progress, int32_t keepTerrain)
{
    LevelFiles::SLandHead head;
    if (LevelFiles::ReadLandHead(stream, versionWord, width, height, head) == 0)
        return 0;
    m_nBorder = head.border;
    m_levelName = head.name;
    TranslateToStr(m_wsName, head.name);
    ShellHooks().ShowLoadingLevelName(m_wsName);
    const bool terrainLoaded = head.terrain == GetCurrentTerrainId() && head.terrain.IsSet();
    ShellHooks().PrepareLevelWeights(progress, terrainLoaded ? 1 : 0);
    if ((m_LevelInfo.m_dwFlags & CLevelInfo::FlagSizeFixed) != 0 &&
        (m_LevelInfo.m_wWidth != width || m_LevelInfo.m_wHeight != height || !(m_LevelInfo.m_guidLevel == level)))
        return 0;
    m_LevelInfo.m_wWidth = static_cast<uint16_t>(width);
    m_LevelInfo.m_wHeight = static_cast<uint16_t>(height);
    m_LevelInfo.m_dwFlags |= CLevelInfo::FlagSizeFixed;
    m_landGuid = level;
    if (keepTerrain == 0 && ::LoadTerrainData(head.terrain) == 0)
        return 0;
    if (!stream.IsGood() || !IsGridAligned(left, width) || !IsGridAligned(top, height))
        return 0;
    m_rect = CInt4(left, top, left + width, top + height);
    m_nCenterX = (m_rect.left + m_rect.right) / 2;
    m_nCenterY = (m_rect.top + m_rect.bottom) / 2;
    SetLinked();
    ShellHooks().AdvanceLoadingProgress(LoadingStageTerrainRead);
    m_bModified = 0;
    return 1;
}

int32_t CW::SaveLevel(const char* name, const CGuid& level, uint32_t versionWord)
{
    using namespace LevelFiles;
    const uint32_t typeWord = versionWord > 0xFFFF ? (versionWord & 0xFFFF0000) | LandLetters : LandWord;
    CStr path;
    FormatResourcePath(path, LandPattern, nullptr, name != nullptr ? name : "");
    if (EditorService().IsAltFolderSwitchOn() == 0)
        path = CStr(EditorFolder) + path;
    CGuid id = level.IsSet() ? level : NewGuid();
    CObjectArchive archive;
    if (archive.Attach(new CSWDFile(path, WriteCompressed)) == 0)
        return 0;
    const auto idBytes = id.ToBytes();
    WriteEntryHeader(archive, idBytes.data(), name, typeWord, 1);
    SLandHead head;
    head.border = m_nBorder;
    head.name = m_levelName;
    head.terrain = GetCurrentTerrainId();
    WriteLandHead(archive, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, head);
    if (!archive.IsGood() || archive.Close() == 0)
        return 0;
    m_LevelInfo.m_guidLevel = CGuid::FromBytes(GetFileGuidBytes(path));
    m_landGuid = m_LevelInfo.m_guidLevel;
    m_bModified = 0;
    SaveLevelPicture(*this, path);
    return 1;
}

int32_t CW::SaveMission(CStream& stream, uint32_t)
{
    m_LevelInfo.Write(stream);
    return stream.IsGood() ? 1 : 0;
}

int32_t CW::RCRC(CStream& stream, uint32_t versionWord)
{
    if ((versionWord & NoResourcesOption) != 0)
    {
        m_LevelInfo.m_nResources = 0;
        m_bHasResources = 0;
    }
    AfterLoad();
    const int32_t state = stream.GetState();
    return stream.IsOpen() && state != CStream::StateFailure && state != CStream::StateNotAllowed ? 1 : 0;
}

void CW::AfterLoad() {}
