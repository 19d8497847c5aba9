// The world's level file: a new empty map, reading a level file into the world's rectangle and writing it with its
// preview picture.

#include "app/state/ShellHooks.h"
#include "app/state/StubCalls.h"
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
#include "world/CW.h"
#include "world/LandLayers.h"
#include "world/LevelFiles.h"

#include <cstring>

namespace
{

// Creates, loads and saves a world's land, held as per-cell layers in the shared CellLayers() and
// limited to the world's m_rect. Creating and loading both check the rectangle against the grid,
// set m_rect and link the world before filling any cells. ReadLandLayers and WriteLandLayers
// handle the layers in one fixed order, so a change to either needs the same change in the other.
// Saving also writes a framed overview picture beside the level file, which LoadLevelPicture finds
// again by the same path rule.
constexpr uint8_t TunnelRock = 64;
constexpr uint16_t NewMapHeight = 2048;
constexpr uint32_t NoTerrainWord = 0xFFFFFFFF;
constexpr int32_t LoadingStageTerrainRead = 2;
constexpr uint32_t WriteCompressed = CStream::ModeWrite | 0x6000;
const char EditorFolder[] = "Editor\\";

// The level's preview picture beside its file ("NAME.bmp"): the world's overview with a black frame. Names starting
// with '!' get none.
void SaveLevelPicture(CW& world, const CStr& levelPath)
{
    // Only the three extension letters are replaced and the dot stays, so "Maps\A.xyz" becomes
    // "Maps\A.bmp".
    constexpr int32_t ExtensionLength = 3;
    if (levelPath.GetLength() < ExtensionLength)
        return;
    const CStr path = CStr(levelPath.c_str(), levelPath.GetLength() - ExtensionLength) + "bmp";
    // The '!' test looks at the file name alone: the character after the last backslash, or the
    // first one if the path has no folder.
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
    // The frame is drawn only if the buffer covers the full picture. At 4 by 3 the last texel
    // written is (3 - 1) * 4 + 3 = 11, so 12 words are needed.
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

// When the layer is not stored, nothing is taken from the stream, so the next layer is still read
// from its right place; the cells get NoTerrainWord instead.
bool ReadOptionalWords(CStream& stream, bool stored, const CInt4& rect, uint32_t* layer)
{
    if (stored)
        return landlayers::ReadLayer(stream, rect, layer);
    landlayers::ForEachCell(rect, [layer](int32_t i) { layer[i] = NoTerrainWord; });
    return true;
}

// Start and size must both be multiples of SizeStep and the span must end within the grid. A span
// ending exactly at GridSize passes; a size of 0 does not.
bool IsGridAligned(int32_t start, int32_t size)
{
    return size >= 1 && start >= 0 && start + size <= CW::GridSize && start % CW::SizeStep == 0 &&
           size % CW::SizeStep == 0;
}

} // namespace

int32_t CW::CreateEmpty(int32_t width, int32_t height, int32_t left, int32_t top)
{
    RecordStubCall("CW::CreateEmpty %d %d %d %d", width, height, left, top);
    // Shrinking to zero first drops the old entries, so the single entry left is a new one. This
    // happens even if the rectangle is then refused.
    m_aNamedPoints.SetSize(0, -1, 1);
    m_aNamedPoints.SetSize(1, -1, 1);
    if (!IsGridAligned(left, width) || !IsGridAligned(top, height))
        return 0;
    // Right and bottom are exclusive: left 64 with width 128 gives right 192 and centre 128.
    m_rect = CInt4(left, top, left + width, top + height);
    m_nCenterX = (m_rect.left + m_rect.right) / 2;
    m_nCenterY = (m_rect.top + m_rect.bottom) / 2;
    m_LevelInfo.m_wWidth = static_cast<uint16_t>(width);
    m_LevelInfo.m_wHeight = static_cast<uint16_t>(height);
    m_LevelInfo.m_dwFlags |= CLevelInfo::FlagSizeFixed;
    SetLinked();
    if (LoadDefaultTerrain() == 0)
        return 0;
    CCellLayers& layers = CellLayers();
    landlayers::ForEachCell(m_rect,
                            [&layers](int32_t i)
                            {
                                layers.water[i] = 0;
                                layers.tunnelByte[i] = TunnelRock;
                                // Height and reference height start out equal, as they also do
                                // after ReadLandLayers.
                                layers.height[i] = NewMapHeight;
                                layers.referenceHeight[i] = NewMapHeight;
                                layers.tunnelHeight[i] = CCellLayers::TunnelUndugHeight;
                                layers.surface[i] = 0;
                                layers.terrainWordA[i] = NoTerrainWord;
                                layers.terrainWordB[i] = NoTerrainWord;
                                layers.resource[i] = 0;
                            });
    // A new map counts as modified until SaveLevel succeeds.
    m_bModified = 1;
    return 1;
}

// Fills the cells of m_rect, which must already be set. Returns 0 at the first layer that fails,
// leaving the earlier layers overwritten.
int32_t CW::ReadLandLayers(CStream& stream, uint32_t magic, int32_t* baseHeight)
{
    using namespace landlayers;
    CCellLayers& layers = CellLayers();
    if (!ReadLayer(stream, m_rect, layers.height))
        return 0;
    // The reference height is not in the file; it starts as a copy of the height just read.
    ForEachCell(m_rect, [&layers](int32_t i) { layers.referenceHeight[i] = layers.height[i]; });
    if (!ReadLayer(stream, m_rect, layers.tunnelByte))
        return 0;
    ForEachCell(m_rect,
                [this, &layers](int32_t i)
                {
                    // Tunnel heights are not stored either, so every cell starts undug. A single
                    // tunnel byte below TunnelRock, such as 63, marks the world as having tunnels;
                    // 64 does not.
                    layers.tunnelHeight[i] = CCellLayers::TunnelUndugHeight;
                    if (layers.tunnelByte[i] < TunnelRock)
                        m_bHasTunnels = 1;
                });
    if (!ReadLayer(stream, m_rect, layers.surface))
        return 0;
    // Older files have no terrain words: the renderer then chooses the texturing itself.
    if (!ReadOptionalWords(stream, HasTerrainWordA(magic), m_rect, layers.terrainWordA) ||
        !ReadOptionalWords(stream, HasTerrainWordB(magic), m_rect, layers.terrainWordB))
        return 0;
    if (!ReadLayer(stream, m_rect, layers.resource))
        return 0;
    int32_t base = 0;
    stream.ReadInt(base);
    // The base height lies between the resource and water layers, so it is read even when the
    // caller does not want it.
    if (baseHeight != nullptr)
        *baseHeight = base;
    return ReadLayer(stream, m_rect, layers.water) ? 1 : 0;
}

// Reads the head, checks it, then reads the layers. A result of 0 does not mean an unchanged
// world: the name and border are set before the first check, and later failures also leave the
// size, rectangle or cells changed.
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
    // Compared before LoadTerrainData runs, while the current id is still that of the terrain
    // loaded earlier.
    const bool terrainLoaded = head.terrain == GetCurrentTerrainId() && head.terrain.IsSet();
    ShellHooks().PrepareLevelWeights(progress, terrainLoaded ? 1 : 0);
    // If the size was fixed beforehand, the file must match the expected width, height and level
    // id; otherwise the file's size is adopted below.
    if ((m_LevelInfo.m_dwFlags & CLevelInfo::FlagSizeFixed) != 0 &&
        (m_LevelInfo.m_wWidth != width || m_LevelInfo.m_wHeight != height || !(m_LevelInfo.m_guidLevel == level)))
        return 0;
    m_LevelInfo.m_wWidth = static_cast<uint16_t>(width);
    m_LevelInfo.m_wHeight = static_cast<uint16_t>(height);
    m_LevelInfo.m_dwFlags |= CLevelInfo::FlagSizeFixed;
    m_landGuid = level;
    // A nonzero keepTerrain leaves the current terrain data in place, whatever terrain the head
    // names.
    if (keepTerrain == 0 && ::LoadTerrainData(head.terrain) == 0)
        return 0;
    if (!stream.IsGood() || !IsGridAligned(left, width) || !IsGridAligned(top, height))
        return 0;
    m_rect = CInt4(left, top, left + width, top + height);
    m_nCenterX = (m_rect.left + m_rect.right) / 2;
    m_nCenterY = (m_rect.top + m_rect.bottom) / 2;
    SetLinked();
    if (ReadLandLayers(stream, versionWord, &m_nBaseHeight) == 0)
        return 0;
    ShellHooks().AdvanceLoadingProgress(LoadingStageTerrainRead);
    if (!stream.IsGood())
        return 0;
    m_bModified = 0;
    return 1;
}

int32_t CW::SaveLevel(const char* name, const CGuid& level, uint32_t versionWord)
{
    using namespace LevelFiles;
    // A version word above 0xFFFF keeps its high half and gets LandLetters as the low half:
    // 0x12345678 gives 0x12340000 | LandLetters. Smaller values are replaced by LandWord.
    const uint32_t typeWord = versionWord > 0xFFFF ? (versionWord & 0xFFFF0000) | LandLetters : LandWord;
    CStr path;
    FormatResourcePath(path, LandPattern, nullptr, name != nullptr ? name : "");
    if (EditorService().IsAltFolderSwitchOn() == 0)
        path = CStr(EditorFolder) + path;
    CGuid id = level.IsSet() ? level : NewGuid();
    CObjectArchive archive;
    if (archive.Attach(new CSWDFile(path, WriteCompressed)) == 0)
        return 0;
    // Without a valid id the archive is marked as failed; the writes below still run, but the
    // IsGood check then makes the save return 0.
    if (!id.IsSet())
        archive.SetState(CStream::StateFailure);
    const auto idBytes = id.ToBytes();
    WriteEntryHeader(archive, idBytes.data(), name, typeWord, 1);
    SLandHead head;
    head.border = m_nBorder;
    head.name = m_levelName;
    head.terrain = GetCurrentTerrainId();
    WriteLandHead(archive, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, head);
    WriteLandLayers(archive);
    // Close is part of the test, so a failure while closing also fails the save and the world
    // stays modified.
    if (!archive.IsGood() || archive.Close() == 0)
        return 0;
    // The level id is read back from the closed file, so the world records what the file itself
    // carries.
    m_LevelInfo.m_guidLevel = CGuid::FromBytes(GetFileGuidBytes(path));
    m_landGuid = m_LevelInfo.m_guidLevel;
    m_bModified = 0;
    // The picture comes last and its outcome is not checked, so a level without one still counts
    // as saved.
    SaveLevelPicture(*this, path);
    return 1;
}

// Replaces *texture with the level's picture. The pointer itself must not be null, but *texture
// may be. The result is 1 even if no picture was loaded, so callers must test *texture.
int32_t LoadLevelPicture(const char* levelPath, CTexture** texture)
{
    constexpr int32_t ExtensionLength = 3;
    const CStr level(levelPath != nullptr ? levelPath : "");
    // The old texture is set aside and released only after the load, and a path too short for an
    // extension leaves *texture null.
    CTexture* previous = *texture;
    *texture = nullptr;
    if (level.GetLength() >= ExtensionLength)
    {
        const CStr path = CStr(level.c_str(), level.GetLength() - ExtensionLength) + "bmp";
        *texture = TextureLoad(path, 0, path, 1);
    }
    if (previous != nullptr)
        TextureRelease(previous);
    return 1;
}

// Writes both terrain word layers unconditionally, unlike the reader, which treats them as
// optional. Errors are not reported here; SaveLevel checks the archive afterwards.
void CW::WriteLandLayers(CStream& stream) const
{
    using namespace landlayers;
    const CCellLayers& layers = CellLayers();
    WriteLayer(stream, m_rect, layers.height);
    WriteLayer(stream, m_rect, layers.tunnelByte);
    WriteLayer(stream, m_rect, layers.surface);
    WriteLayer(stream, m_rect, layers.terrainWordA);
    WriteLayer(stream, m_rect, layers.terrainWordB);
    WriteLayer(stream, m_rect, layers.resource);
    stream.WriteInt(m_nBaseHeight);
    WriteLayer(stream, m_rect, layers.water);
}
