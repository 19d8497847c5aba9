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
#include "world/CTerrainData.h"
#include "world/LevelFiles.h"

namespace
{

constexpr uint32_t NoResourcesOption = 0x10;
constexpr int32_t LoadingStageTerrainRead = 2;
constexpr uint32_t WriteCompressed = CStream::ModeWrite | 0x6000;
const char EditorFolder[] = "Editor\\";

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
