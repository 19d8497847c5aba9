/*
 * Writes and reads the ".tds" file of a talk scene and owns the in-memory copies that pass through
 * it. Save builds the file name from the GUID, writes the entry header and hands the archive to
 * SaveBody; Load opens the same name and hands it to LoadBody. The body holds no sizes for the
 * layers: the rectangle in its head fixes them, so reading must take the head, check it and call
 * Allocate before any layer. SaveBody and LoadBody are mirror images, and a field added to one
 * must go at the same place in the other. Errors travel mainly in the stream's state.
 */
#include "world/snapshot/CWorldSnapshot.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/ShellHooks.h"
#include "core/CEntryHeader.h"
#include "core/CObjectArchive.h"
#include "core/CSWDFile.h"
#include "core/CStr.h"
#include "core/GuidText.h"
#include "core/ReferenceResetFlag.h"
#include "core/TraceLog.h"
#include "core/Utf8Text.h"
#include "objects/CClassRegistry.h"
#include "players/CLocalPlayer.h"
#include "script/runtime/CScriptInstance.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/snapshot/CObjectRefList.h"
#include "world/snapshot/CSnapshotArchive.h"

#include <cstring>

namespace
{

// The stream flags and values of a dialog scene's reading or writing, put back when it ends.
class CSceneStreamScope
{
public:
    // Remembers all three globals but changes the reading flag and the reset flag only for a read;
    // a write sets just the version. As an object on the stack it covers each early return of
    // LoadBody.
    CSceneStreamScope(uint32_t version, bool reading)
        : m_version(g_nStreamVersion.load()), m_reading(g_bReadingSnapshot.load()), m_reset(GetReferenceResetFlag())
    {
        g_nStreamVersion = version;
        if (reading)
        {
            g_bReadingSnapshot = 1;
            SetReferenceResetFlag(true);
        }
    }
    ~CSceneStreamScope()
    {
        // All three values go back in either mode; after a write the last two are simply set to
        // what the constructor found.
        g_nStreamVersion = m_version;
        g_bReadingSnapshot = m_reading;
        SetReferenceResetFlag(m_reset);
    }
    CSceneStreamScope(const CSceneStreamScope&) = delete;
    CSceneStreamScope& operator=(const CSceneStreamScope&) = delete;

private:
    uint32_t m_version;
    int32_t m_reading;
    bool m_reset;
};

// Writes the elements without a count, in the width of T: one, two or four bytes each. The reader
// must therefore know the size beforehand.
template <class T>
void WriteValues(CStream& stream, const std::vector<T>& values)
{
    for (const T& v : values)
    {
        if constexpr (sizeof(T) == 1)
            stream.WriteByte(static_cast<uint8_t>(v));
        else if constexpr (sizeof(T) == 2)
            stream.WriteUShort(static_cast<uint16_t>(v));
        else
            stream.WriteUInt(static_cast<uint32_t>(v));
    }
}

// Fills a vector that already has its final size; an empty one reads nothing. It stops at the
// first failed stream, so the elements behind that point keep the zeros from Allocate.
template <class T>
void ReadValues(CStream& stream, std::vector<T>& values)
{
    for (T& v : values)
    {
        if (!stream.IsGood())
            return;
        if constexpr (sizeof(T) == 1)
        {
            uint8_t b = 0;
            stream.ReadByte(b);
            v = static_cast<T>(b);
        }
        else if constexpr (sizeof(T) == 2)
        {
            uint16_t s = 0;
            stream.ReadUShort(s);
            v = static_cast<T>(s);
        }
        else
        {
            uint32_t u = 0;
            stream.ReadUInt(u);
            v = static_cast<T>(u);
        }
    }
}

void WriteRect(CStream& stream, const CInt4& r)
{
    stream.WriteInt(r.left).WriteInt(r.top).WriteInt(r.right).WriteInt(r.bottom);
}

void ReadRect(CStream& stream, CInt4& r)
{
    stream.ReadInt(r.left).ReadInt(r.top).ReadInt(r.right).ReadInt(r.bottom);
}

void WriteFloat(CStream& stream, float value)
{
    // The bit pattern is copied through memcpy, not converted, so a value comes back bit for bit.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    stream.WriteUInt(bits);
}

void ReadFloat(CStream& stream, float& value)
{
    uint32_t bits = 0;
    stream.ReadUInt(bits);
    std::memcpy(&value, &bits, sizeof bits);
}

// Traces the reason and fails the stream, so that later IsGood tests stop the reading.
void Fail(CStream& stream, const char* what)
{
    TraceLog("dialog scene: %s\n", what);
    stream.SetState(CStream::StateNotAllowed);
}

// Fields 1 to 4: header word, GUID, title and rectangle. 0 when the header word is refused.
int32_t ReadHead(CStream& stream, uint32_t& word, CGuid& guid, CWStr& title, CInt4& rect)
{
    // The word is tested before anything else is read, so a foreign file is turned away without
    // its bytes being taken for a GUID or a string length.
    stream.ReadUInt(word);
    if (!stream.IsGood() || !CWorldSnapshot::IsHeaderAccepted(word))
        return 0;
    guid.Load(stream);
    ReadWStr(stream, title);
    ReadRect(stream, rect);
    return stream.IsGood() ? 1 : 0;
}

} // namespace

CWorldSnapshot::~CWorldSnapshot()
{
    Destroy();
}

// Can run more than once, as the destructor calls it again after an explicit call: the buckets are
// gone and the script pointer is null by then.
void CWorldSnapshot::Destroy()
{
    for (CObjectRefList*& bucket : m_apBuckets)
    {
        delete bucket;
        bucket = nullptr;
    }
    m_apBuckets.clear();
    // The layers are grouped by element type, because a braced list of pointers in a range-for
    // needs one common type.
    for (auto* layer : {&m_height, &m_groundClass, &m_presenceMask, &m_levelTag[0], &m_levelTag[1],
                        &m_referenceHeight, &m_tunnelHeight, &m_blockPlayerMask, &m_water, &m_shroud[0], &m_shroud[1]})
        layer->clear();
    for (auto* layer : {&m_surface, &m_resource, &m_tunnelByte, &m_flags, &m_halfBytes, &m_blockRecord, &m_blockByte})
        layer->clear();
    m_cellWord.clear();
    m_decal.clear();
    m_rendererCache.clear();
    m_Weather.Assign(CWorldWeather());
    m_aNamedPoints.SetSize(0);
    m_LevelInfo = CLevelInfo();
    m_sWorldName = CStr();
    m_wsWorldName = CWStr();
    m_wsTitle = CWStr();
    // A borrowed script belongs to the world it came from and is only forgotten here. Ownership
    // then returns to true, which LoadBody relies on for the instance it reads.
    if (m_pScript != nullptr && m_bOwnsScript)
        CScriptInstance::Destroy(m_pScript);
    m_pScript = nullptr;
    m_bOwnsScript = true;
}

// The low 16 bits are not tested. HeaderWord 0x003C5347 passes: its third byte is 0x3C, which is
// 60, and its top byte is 0.
bool CWorldSnapshot::IsHeaderAccepted(uint32_t word)
{
    return ((word >> 16) & 0xFF) == 60 && (word >> 24) == 0;
}

// Multiples of 16 also divide by 2 and 4, so the half-width and block counts in Allocate come out
// exact. The upper bound limits how much memory a file's rectangle can ask for.
bool CWorldSnapshot::IsRectAccepted(const CInt4& r)
{
    const auto aligned = [](int32_t v)
    {
        return v % 16 == 0;
    };
    return aligned(r.left) && aligned(r.top) && aligned(r.right) && aligned(r.bottom) && r.left >= 0 &&
           r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= CCellLayers::Size &&
           r.bottom <= CCellLayers::Size;
}

// Needs m_rc set and the bucket vector empty: assign overwrites the pointers without deleting the
// lists behind them. For a rectangle from (16, 32) to (48, 64) there are 32 x 32 = 1024 cells and
// 8 x 8 = 64 blocks.
void CWorldSnapshot::Allocate()
{
    const size_t cells = static_cast<size_t>(Width()) * static_cast<size_t>(Height());
    const size_t blocks = static_cast<size_t>(BlockCount());
    for (auto* layer : {&m_height, &m_groundClass, &m_presenceMask, &m_levelTag[0], &m_levelTag[1],
                        &m_referenceHeight, &m_tunnelHeight, &m_water})
        layer->assign(cells, 0);
    for (auto* layer : {&m_surface, &m_resource, &m_tunnelByte, &m_flags})
        layer->assign(cells, 0);
    m_cellWord.assign(cells, 0);
    m_decal.assign(cells, 0);
    m_rendererCache.assign(cells, 0);
    // One byte for two cells of a row: with left 16 and right 48 that is 24 - 8 = 16 bytes a row,
    // 512 for 32 rows.
    m_halfBytes.assign(static_cast<size_t>(m_rc.right / 2 - m_rc.left / 2) * static_cast<size_t>(Height()), 0);
    // Sixteen bytes for each block, kept in one flat vector.
    m_blockRecord.assign(blocks * 16, 0);
    m_blockPlayerMask.assign(blocks, 0);
    m_blockByte.assign(blocks, 0);
    m_shroud[0].assign(blocks, 0);
    m_shroud[1].assign(blocks, 0);
    m_apBuckets.assign(blocks, nullptr);
}

// Expects the layers sized for m_rc, since WriteValues writes whatever length a vector has and the
// reader derives the lengths from the rectangle alone.
void CWorldSnapshot::SaveBody(CObjectArchive& archive, int32_t worldIndex, CLocalPlayer* controller)
{
    CSceneStreamScope scope(HeaderWord, false);
    // A snapshot archive learns the rectangle before the first object list is written. Another
    // kind of archive is written to without this step.
    if (auto* scene = dynamic_cast<CSnapshotArchive*>(&archive))
        scene->SetStoredRect(m_rc);
    archive.WriteUInt(HeaderWord);
    m_guid.Save(archive);
    WriteWStr(archive, m_wsTitle);
    WriteRect(archive, m_rc);
    archive.WriteUInt(m_nTick);
    for (int32_t p = 0; p < Players; ++p)
        archive.WriteUShort(m_awAllies[p]).WriteUShort(m_awNeutral[p]).WriteUShort(m_awEnemies[p]);
    WriteFloat(archive, m_view.x);
    WriteFloat(archive, m_view.y);
    WriteFloat(archive, m_view.distance);
    WriteFloat(archive, m_view.angleX);
    WriteFloat(archive, m_view.angleY);
    WriteValues(archive, m_height);
    WriteValues(archive, m_surface);
    WriteValues(archive, m_resource);
    WriteValues(archive, m_tunnelByte);
    // One presence byte goes before each bucket, and the list follows only when it is 1, so an
    // empty block costs a single byte.
    for (CObjectRefList* bucket : m_apBuckets)
    {
        archive.WriteByte(bucket != nullptr ? 1 : 0);
        if (bucket != nullptr)
            bucket->Save(archive);
    }
    WriteValues(archive, m_cellWord);
    WriteValues(archive, m_flags);
    WriteValues(archive, m_groundClass);
    WriteValues(archive, m_presenceMask);
    WriteValues(archive, m_halfBytes);
    WriteValues(archive, m_levelTag[0]);
    WriteValues(archive, m_levelTag[1]);
    WriteValues(archive, m_referenceHeight);
    WriteValues(archive, m_tunnelHeight);
    WriteValues(archive, m_blockRecord);
    WriteValues(archive, m_blockPlayerMask);
    WriteValues(archive, m_water);
    WriteValues(archive, m_blockByte);
    WriteValues(archive, m_decal);
    WriteValues(archive, m_rendererCache);
    WriteStr(archive, m_sWorldName);
    WriteWStr(archive, m_wsWorldName);
    archive.WriteUInt(m_nWorldTick);
    m_LevelInfo.Write(archive);
    archive.WriteInt(m_bHasTunnels);
    for (float v : m_wind)
        WriteFloat(archive, v);
    for (int32_t v : m_windInt)
        archive.WriteInt(v);
    m_Weather.Save(archive);
    m_aNamedPoints.Save(archive);
    archive.WriteByte(m_byMaxResources);
    archive.WriteInt(m_nSRGS);
    for (int32_t v : m_anSRGS)
        archive.WriteInt(v);
    WriteFloat(archive, m_fSMPR);
    archive.WriteInt(m_bHasResources);
    // The signed counter travels as its 16-bit pattern: -1 is written as 0xFFFF and LoadBody casts
    // it back to -1.
    archive.WriteUShort(static_cast<uint16_t>(m_nCommandCounter));
    CScriptInstance::SaveInstance(archive, m_pScript);
    archive.WriteUInt(m_host.missionNum);
    WriteRect(archive, m_host.gameRect);
    WriteRect(archive, m_host.limitedRect);
    archive.WriteUShort(m_host.limitedSides).WriteUInt(m_host.soundFlags).WriteUInt(m_host.interfaceOptions);
    WriteValues(archive, m_shroud[0]);
    WriteValues(archive, m_shroud[1]);
    SaveInterfaceState(archive, 1, worldIndex);
    // This part has to stay last, because LoadBody recognises it only by bytes being left over.
    if (controller != nullptr)
        controller->SaveTalkState(archive);
}

int32_t CWorldSnapshot::LoadBody(CObjectArchive& archive, int32_t worldIndex, CLocalPlayer* controller)
{
    uint32_t word = 0;
    CInt4 rect;
    if (ReadHead(archive, word, m_guid, m_wsTitle, rect) == 0)
    {
        if (archive.IsGood())
            TraceLog("dialog scene: header word 0x%08x refused\n", word);
        // Gives 0 for a refused header word, and 1 when the word was accepted but the GUID, title
        // or rectangle behind it failed to read.
        return archive.IsGood() || !IsHeaderAccepted(word) ? 0 : 1;
    }
    // The scope can start only here, as the version it sets is the word just read. It lasts until
    // the function returns.
    CSceneStreamScope scope(word, true);
    if (!IsRectAccepted(rect))
    {
        Fail(archive, "rectangle refused");
        return 1;
    }
    m_rc = rect;
    // Gives each vector its length; without it the ReadValues calls below would loop over nothing
    // and the stream would be out of step.
    Allocate();
    archive.ReadUInt(m_nTick);
    for (int32_t p = 0; p < Players; ++p)
        archive.ReadUShort(m_awAllies[p]).ReadUShort(m_awNeutral[p]).ReadUShort(m_awEnemies[p]);
    ReadFloat(archive, m_view.x);
    ReadFloat(archive, m_view.y);
    ReadFloat(archive, m_view.distance);
    ReadFloat(archive, m_view.angleX);
    ReadFloat(archive, m_view.angleY);
    ReadValues(archive, m_height);
    ReadValues(archive, m_surface);
    ReadValues(archive, m_resource);
    ReadValues(archive, m_tunnelByte);
    for (CObjectRefList*& bucket : m_apBuckets)
    {
        // Each list creates references to objects, so a failed archive ends the loop and the
        // remaining buckets stay null.
        if (!archive.IsGood())
            break;
        LoadOptionalObjectRefList(bucket, archive);
    }
    ReadValues(archive, m_cellWord);
    ReadValues(archive, m_flags);
    ReadValues(archive, m_groundClass);
    ReadValues(archive, m_presenceMask);
    ReadValues(archive, m_halfBytes);
    ReadValues(archive, m_levelTag[0]);
    ReadValues(archive, m_levelTag[1]);
    ReadValues(archive, m_referenceHeight);
    ReadValues(archive, m_tunnelHeight);
    ReadValues(archive, m_blockRecord);
    ReadValues(archive, m_blockPlayerMask);
    ReadValues(archive, m_water);
    ReadValues(archive, m_blockByte);
    ReadValues(archive, m_decal);
    ReadValues(archive, m_rendererCache);
    // A damaged file ends here with 1: the head was accepted, the layers hold what was read, and
    // the stream's state tells the caller about the break.
    if (!archive.IsGood())
        return 1;
    ReadStr(archive, m_sWorldName);
    ReadWStr(archive, m_wsWorldName);
    archive.ReadUInt(m_nWorldTick);
    if (archive.IsGood())
        m_LevelInfo.Read(archive, 0x0C000000);
    archive.ReadInt(m_bHasTunnels);
    for (float& v : m_wind)
        ReadFloat(archive, v);
    for (int32_t& v : m_windInt)
        archive.ReadInt(v);
    if (!archive.IsGood())
        return 1;
    // A loader can report failure while the stream still counts as good. That is turned into a
    // stream failure, because the return value of LoadBody does not tell a damaged body from a
    // whole one.
    if (m_Weather.Load(archive) == 0 && archive.IsGood())
        archive.SetState(CStream::StateNotAllowed);
    if (!archive.IsGood())
        return 1;
    if (m_aNamedPoints.Load(archive) == 0 && archive.IsGood())
        archive.SetState(CStream::StateNotAllowed);
    archive.ReadByte(m_byMaxResources);
    archive.ReadInt(m_nSRGS);
    for (int32_t& v : m_anSRGS)
        archive.ReadInt(v);
    ReadFloat(archive, m_fSMPR);
    archive.ReadInt(m_bHasResources);
    uint16_t counter = 0;
    archive.ReadUShort(counter);
    m_nCommandCounter = static_cast<int16_t>(counter);
    if (!archive.IsGood())
        return 1;
    // The instance read here belongs to the snapshot: m_bOwnsScript is not set in this function,
    // but is true in an empty snapshot.
    CScriptInstance::LoadInstance(archive, m_pScript, nullptr);
    archive.ReadUInt(m_host.missionNum);
    ReadRect(archive, m_host.gameRect);
    ReadRect(archive, m_host.limitedRect);
    archive.ReadUShort(m_host.limitedSides).ReadUInt(m_host.soundFlags).ReadUInt(m_host.interfaceOptions);
    ReadValues(archive, m_shroud[0]);
    ReadValues(archive, m_shroud[1]);
    if (archive.IsGood())
        LoadInterfaceState(archive, 1, worldIndex);
    // Only a snapshot archive can say whether bytes remain, so with another archive type the talk
    // part is not read even when a controller is given.
    auto* scene = dynamic_cast<CSnapshotArchive*>(&archive);
    if (controller != nullptr && scene != nullptr && scene->HasMoreToRead())
        controller->LoadTalkState(archive);
    return 1;
}

// The result has no separator at its end, so callers append ".tds" or ".jpg" and get files lying
// beside the folder of that name. A separator is added to the profile folder only when it lacks
// one: "Profile" and "Profile\" give the same path.
CStr GetTalkDialogFolder(const CGuid& guid)
{
    CStr folder = GetProfileSaveFolder();
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\')
        folder += '\\';
    folder += "Dialogs\\";
    folder += FormatGuid(guid);
    return folder;
}

int32_t CWorldSnapshot::Save(int32_t worldIndex)
{
    const CStr name = GetTalkDialogFolder(m_guid) + ".tds";
    auto* file = new CSWDFile(name.c_str(), CStream::WriteCompressed);
    if (!file->IsOpen())
    {
        // The file is deleted by hand only while no archive has it; after Attach this function no
        // longer touches the pointer.
        delete file;
        TraceLog("dialog scene: cannot write %s\n", name.c_str());
        return 0;
    }
    CSnapshotArchive archive;
    archive.SetClassFactory(&CClassRegistry::Program());
    if (archive.Attach(file) == 0 || !archive.IsGood())
    {
        archive.Close();
        return 0;
    }
    // Both locals must outlive the call below, which receives plain pointers into them. The body
    // stores the GUID and title again, there as a wide string.
    const auto guidBytes = m_guid.ToBytes();
    const std::string title = Utf16ToUtf8(m_wsTitle.c_str());
    WriteEntryHeader(archive, guidBytes.data(), title.c_str(), FileTypeWord, 1);
    SaveBody(archive, worldIndex, CGame::GetLocalController());
    // The state is taken before Close, and the result of Close is tested as well, so an error in
    // either phase makes Save answer 0.
    const bool written = archive.IsGood();
    const int32_t closed = archive.Close();
    // Runs after a failed write too, since it comes before the test of the result.
    archive.RestoreGuids();
    if (IsNetGame() == 0)
        ShellHooks().RequestTickResync();
    if (!written || closed == 0)
    {
        TraceLog("dialog scene: %s was not written\n", name.c_str());
        return 0;
    }
    return 1;
}

int32_t CWorldSnapshot::Load(const CGuid& guid, int32_t worldIndex)
{
    const CStr name = GetTalkDialogFolder(guid) + ".tds";
    auto* file = new CSWDFile(name.c_str(), CStream::ReadCompressed);
    if (!file->IsOpen())
    {
        delete file;
        return 0;
    }
    CSnapshotArchive archive;
    archive.SetClassFactory(&CClassRegistry::Program());
    archive.SetOriginWorldIndex(worldIndex);
    if (archive.Attach(file) == 0)
        return 0;
    // A body that breaks off further in still answers 1, and the caller keeps the part that was
    // read; the trace line reports the damage.
    const int32_t read = LoadBody(archive, worldIndex, CGame::GetLocalController());
    if (read != 0 && !archive.IsGood())
        TraceLog("dialog scene: %s is damaged; read as far as it goes\n", name.c_str());
    return read;
}

int32_t ReadTalkHeaderFile(const char* name, CWStr& title, CInt4& rect, CGuid& guid, uint32_t& tick)
{
    auto* file = new CSWDFile(name, CStream::ReadCompressed);
    if (!file->IsOpen())
    {
        delete file;
        return 0;
    }
    // No class factory is set, unlike in Load: the head and the tick hold no objects.
    CSnapshotArchive archive;
    if (archive.Attach(file) == 0)
        return 0;
    uint32_t word = 0;
    // On failure the outputs may already be partly filled. The rectangle is handed out as stored,
    // without the IsRectAccepted test.
    if (ReadHead(archive, word, guid, title, rect) == 0)
        return 0;
    archive.ReadUInt(tick);
    return archive.IsGood() ? 1 : 0;
}

int32_t ReadTalkHeader(const CGuid& guid, CWStr& title, CInt4& rect)
{
    const CStr name = GetTalkDialogFolder(guid) + ".tds";
    // The GUID inside the file is read only to get past it and is not compared with the one asked
    // for.
    CGuid stored;
    uint32_t tick = 0;
    return ReadTalkHeaderFile(name.c_str(), title, rect, stored, tick);
}

// Serves callers that only need to know whether a talk has a file with a readable head.
int32_t ReadTalkHeader(const CGuid& guid)
{
    CWStr title;
    CInt4 rect;
    return ReadTalkHeader(guid, title, rect);
}
