/*
 * Keeps the header that all kinds of mesh share: moves it to and from a binary stream, builds its
 * footprint part from text, and copies it into the record that the game logic reads. For binary
 * data, LoadBinary checks magic and version before ReadHeader takes the fields in the order
 * WriteHeader puts them. For text, ReadBoxes fills footprint bits, cell heights and cell flags,
 * from which RotateFootprint derives the turned words. UpdateInfo has to run after either path,
 * because the slot queries answer from the copied record and not from the header. The drawing,
 * light and device methods do nothing here and are meant for overriding.
 */
#include "graphics/meshes/CMesh.h"

#include "core/CStream.h"
#include "core/TraceLog.h"
#include "graphics/meshes/MeshBinary.h"
#include "graphics/meshes/MeshFactory.h"
#include "graphics/meshes/MeshTextLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// Slots whose direction bytes give the building angles the game logic reads.
constexpr int32_t DockSlot = 32;
constexpr int32_t EntranceSlot = 72;
constexpr int32_t ExitSlot = 73;

// Text versions from this one on give nine integers per box.
constexpr uint16_t LongBoxVersion = 133;

int StreamOk(const CStream& stream)
{
    return stream.GetState() == CStream::StateOk ? 1 : 0;
}

// A box coordinate truncated toward zero; false for values that cannot name a footprint cell.
bool TruncCoordinate(float value, int32_t& out)
{
    // Written as a negated range test so that NaN fails it too; the bounds also keep the cast
    // below within int32_t.
    if (!(value > -1024.0f && value < 1024.0f))
        return false;
    // Cuts toward zero, so -0.5 and 0.9 both give 0 and -1.2 gives -1.
    out = static_cast<int32_t>(value);
    return true;
}

// Turns a height in cells into 1/256 cell, saturated at the int16_t limits: 1.5 gives 384, while
// 200 would be 51200 and gives 32767. The negated tests keep values out of the cast that it could
// not represent, and the first one sends NaN to -32768.
int16_t TruncHeight(float height)
{
    const float scaled = height * 256.0f;
    if (!(scaled > -32768.0f))
        return -32768;
    if (!(scaled < 32767.0f))
        return 32767;
    return static_cast<int16_t>(scaled);
}

// Heights of the footprint cells as the game logic reads them for each quarter turn: row r and column c of the
// turned mask (bit 15 - (4r + c)) read the cell-height array at these positions.
int32_t CornerHeightIndex(int32_t quarter, int32_t row, int32_t column)
{
    // These are the inverses of the targets e in RotateFootprint: there index j moves to e, here
    // the turned place asks which j it came from. For quarter 0, j = 3 (row 0, column 3) moves to
    // e = 0, and row 0, column 0 here gives 4 * 0 + 3 - 0 = 3. Quarter 1 is the unturned one. The
    // two switches must change together.
    switch (quarter)
    {
        case 0:
            return 4 * column + 3 - row;
        case 1:
            return 4 * row + column;
        case 2:
            return 12 - 4 * column + row;
        default:
            return 15 - 4 * row - column;
    }
}

} // namespace

int32_t CMesh::CInfo::GetPoint(int32_t slot, int32_t frame, CShort3& out) const
{
    // Goes through the mesh's virtual GetPoint, so a holder of the plain record still gets the
    // answer of the mesh's own kind.
    return m_pMesh->GetPoint(slot, frame, out);
}

// Sets only the kind; the record in m_info stays unfilled until UpdateInfo runs. That record keeps
// a pointer to this object, which a member-wise copy would leave pointing at the source mesh.
CMesh::CMesh(uint32_t kind) : m_dwKind(kind) {}

CMesh::~CMesh() = default;

// A wrong magic or version is logged and leaves the header fields untouched; a stream failure
// returns 0 without a log. On success m_dwKind holds the kind from the stream instead of the
// constructor's, and the record in m_info still has to be refreshed.
int CMesh::LoadBinary(CStream& stream)
{
    uint32_t magic = 0;
    int32_t version = 0;
    stream.ReadUInt(magic).ReadInt(version);
    if (stream.GetState() != CStream::StateOk)
        return 0;
    if (magic != Magic || version != Version)
    {
        TraceLog("Mesh %s: not a mesh file of version %d\n", m_strName.c_str(), Version);
        return 0;
    }
    return ReadHeader(stream);
}

int CMesh::SaveBinary(CStream& stream)
{
    stream.WriteUInt(Magic).WriteInt(Version);
    return StreamOk(stream) != 0 ? WriteHeader(stream) : 0;
}

// Has to mirror WriteHeader field by field, since nothing in the data marks where a field begins.
// The stream state is tested once at the end, so a result of 0 can leave the header partly
// overwritten.
int CMesh::ReadHeader(CStream& stream)
{
    stream.ReadUInt(m_dwKind).ReadInt(m_nNumber).ReadUInt(m_dwFootprint);
    for (uint16_t& count : m_awFrameCounts)
        stream.ReadUShort(count);
    for (uint16_t& frame : m_awCurrentFrames)
        stream.ReadUShort(frame);
    for (Vec3& point : m_avPointsA)
        ReadVec3(stream, point);
    for (Vec3& point : m_avPointsB)
        ReadVec3(stream, point);
    for (auto& light : m_adwSpotLights)
        for (uint32_t& word : light)
            stream.ReadUInt(word);
    for (auto& light : m_adwOmniLights)
        for (uint32_t& word : light)
            stream.ReadUInt(word);
    for (int16_t& height : m_anCellHeights)
        stream.ReadShort(height);
    stream.read(m_abyCellFlags, CellCount);
    for (uint32_t& word : m_adwFootprints)
        stream.ReadUInt(word);
    // The stream call takes a signed reference; viewing the unsigned word through its signed
    // counterpart is allowed by the aliasing rules and keeps its bits.
    for (uint64_t& word : m_aqwRotatedFlags)
        stream.ReadInt64(reinterpret_cast<int64_t&>(word));
    for (CMeshSlot& slot : m_aSlots)
        slot.Read(stream);
    for (uint16_t& extent : m_awExtents)
        stream.ReadUShort(extent);
    return StreamOk(stream);
}

// A change of order, count or width here changes the file layout, so ReadHeader, HeaderSize and
// Version have to be considered with it.
int CMesh::WriteHeader(CStream& stream) const
{
    stream.WriteUInt(m_dwKind).WriteInt(m_nNumber).WriteUInt(m_dwFootprint);
    for (uint16_t count : m_awFrameCounts)
        stream.WriteUShort(count);
    for (uint16_t frame : m_awCurrentFrames)
        stream.WriteUShort(frame);
    for (const Vec3& point : m_avPointsA)
        WriteVec3(stream, point);
    for (const Vec3& point : m_avPointsB)
        WriteVec3(stream, point);
    for (const auto& light : m_adwSpotLights)
        for (uint32_t word : light)
            stream.WriteUInt(word);
    for (const auto& light : m_adwOmniLights)
        for (uint32_t word : light)
            stream.WriteUInt(word);
    for (int16_t height : m_anCellHeights)
        stream.WriteShort(height);
    stream.write(m_abyCellFlags, CellCount);
    for (uint32_t word : m_adwFootprints)
        stream.WriteUInt(word);
    for (uint64_t word : m_aqwRotatedFlags)
        stream.WriteInt64(static_cast<int64_t>(word));
    for (const CMeshSlot& slot : m_aSlots)
        slot.Write(stream);
    for (uint16_t extent : m_awExtents)
        stream.WriteUShort(extent);
    return StreamOk(stream);
}

int32_t CMesh::Draw(CGeneric*, int32_t, uint32_t)
{
    return 0;
}

void CMesh::AddLights(CGeneric*) {}

void CMesh::DrawSpotBeams(CGeneric*) {}

void CMesh::DrawLampGlows(CGeneric*) {}

void CMesh::StaticPass1(CGeneric*) {}

void CMesh::StaticPass2(CGeneric*) {}

void CMesh::StaticPass3(CGeneric*) {}

void CMesh::Reload()
{
    // The load below works on this same object and may set m_strName, so the full key is kept
    // aside and put back afterwards.
    const CStr key = m_strName;
    CStr name = key;
    if (m_nNumber >= 0)
    {
        // The key is the name followed by the number's digits.
        char digits[16];
        // Only the length of the printed number matters: for the key Truck12 and number 12 it is
        // 2, and Left keeps Truck. The length test keeps Left from getting a negative count.
        const int32_t count = std::snprintf(digits, sizeof digits, "%d", m_nNumber);
        if (count > 0 && count <= name.GetLength())
            name = name.Left(name.GetLength() - count);
    }
    MeshLoad(name, m_nNumber, this);
    m_strName = key;
    // Comes after the key is put back, because the record copies m_strName.
    UpdateInfo();
}

void CMesh::ReleaseDeviceBuffers() {}

void CMesh::RestoreDeviceBuffers() {}

void CMesh::ResolveTextures() {}

int32_t CMesh::HitTest(CGeneric*)
{
    return 0;
}

int32_t CMesh::GetPoint(int32_t slot, int32_t frame, CShort3& out)
{
    // The qualified name turns off virtual dispatch. A plain m_info.GetPoint would reach the
    // override in CInfo, which calls this method again, and the two would recurse without end.
    return m_info.CMeshInfo::GetPoint(slot, frame, out);
}

// The record is a copy, so its readers see no header change until this runs. RotateFootprint must
// have run first, as its turned words are copied here as they stand.
void CMesh::UpdateInfo()
{
    m_info.m_name = m_strName;
    m_info.m_kind = static_cast<int32_t>(GetKind());
    // The fourth frame count does not go into the record.
    for (int32_t i = 0; i < 3; ++i)
        m_info.m_frameCounts[i] = m_awFrameCounts[i];
    // Starting at 0 gives height 0 to a mesh with no occupied cells or with only negative heights;
    // cells outside the footprint do not count.
    int32_t height = 0;
    for (int32_t cell = 0; cell < CellCount; ++cell)
    {
        if ((m_dwFootprint >> cell & 1) != 0)
            height = std::max<int32_t>(height, m_anCellHeights[15 - cell]);
    }
    m_info.m_height = height;
    m_info.m_heightOffset = 0;
    for (int32_t quarter = 0; quarter < 4; ++quarter)
    {
        m_info.m_footprints[quarter] = m_adwFootprints[quarter];
        for (int32_t row = 0; row < 4; ++row)
        {
            // The target index is a bit number of the turned mask, the source index the stored
            // order. In quarter 1, row 0 and column 1 make entry 14 read m_anCellHeights[1], the
            // place of cell 14.
            for (int32_t column = 0; column < 4; ++column)
                m_info.m_cornerHeights[quarter][15 - (4 * row + column)] =
                    m_anCellHeights[CornerHeightIndex(quarter, row, column)];
        }
    }
    for (int32_t slot = 0; slot < SlotCount; ++slot)
    {
        CMeshInfo::Slot& target = m_info.m_slots[slot];
        target.position = m_aSlots[slot].m_ptPos;
        target.direction = m_aSlots[slot].m_byDirection;
        target.elevation = m_aSlots[slot].m_byElevation;
    }
    m_info.m_entranceAngle = m_aSlots[EntranceSlot].m_byDirection;
    m_info.m_exitAngle = m_aSlots[ExitSlot].m_byDirection;
    m_info.m_dockAngle = m_aSlots[DockSlot].m_byDirection;
}

int32_t CMesh::GetSlotPos(int32_t slot, int32_t direction, CShort3& out) const
{
    // The cast wraps the direction into 0..255: 256 becomes 0 and -64 becomes 192.
    return m_info.GetSlotPos(slot, static_cast<uint8_t>(direction), out);
}

int32_t CMesh::GetSlotPosQuarter(int32_t slot, int32_t direction, CShort3& out) const
{
    return m_info.GetSlotPosQuarter(slot, direction, out);
}

// Stops with 0 at the first line that does not fit and keeps the cells read so far. Boxes add to
// m_dwFootprint without clearing it, and a second box for a cell replaces the height and flags of
// the first.
int CMesh::ReadBoxes(CStream& stream)
{
    const char* line = MeshTextLine();
    // The number starts at the seventh character, after the word and one separator; the length
    // test keeps the pointer inside the line. Without a number the count is 0 and the closing
    // brace must follow at once.
    const int32_t count = std::strlen(line) > 6 ? std::atoi(line + 6) : 0;
    if (std::strcmp(ReadMeshTextLine(stream), "{") != 0)
    {
        TraceLog("Mesh %s: \"{\" expected after Boxes\n", m_strName.c_str());
        return 0;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        line = ReadMeshTextLine(stream);
        if (std::strncmp(line, "Box", 3) != 0)
        {
            TraceLog("Mesh %s: Box line expected: %s\n", m_strName.c_str(), line);
            return 0;
        }
        const char* values = std::strlen(line) > 4 ? line + 4 : "";
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        // sscanf stores only what it matches, so a line with fewer values leaves the rest at these
        // zeros.
        int32_t v[9] = {};
        int32_t flags[4] = {};
        if (m_wTextVersion < LongBoxVersion)
        {
            std::sscanf(values, "%f,%f,%f,%d,%d,%d,%d", &x, &y, &z, &v[0], &v[1], &v[2], &v[3]);
            std::copy(v, v + 4, flags);
        }
        else
        {
            std::sscanf(values, "%f,%f,%f,%d,%d,%d,%d,%d,%d,%d,%d,%d", &x, &y, &z, &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &v[6], &v[7], &v[8]);
            // The long form holds the four flags at positions 0, 2, 8 and 6, given here in the
            // short form's order; its other five integers go unused.
            flags[0] = v[0];
            flags[1] = v[2];
            flags[2] = v[8];
            flags[3] = v[6];
        }
        int32_t cellX = 0;
        int32_t cellY = 0;
        // Column x and row -y count down from cell 15: x = 2, y = -1 gives -4 - 2 + 15 = 9, stored
        // at index 6, which is row 1, column 2. A refused coordinate gives -1 and fails the range
        // test.
        const int32_t cell = TruncCoordinate(x, cellX) && TruncCoordinate(y, cellY) ? cellY * 4 - cellX + 15 : -1;
        if (cell < 0 || cell >= CellCount)
        {
            TraceLog("Mesh %s: box outside the 4 x 4 footprint: %s\n", m_strName.c_str(), line);
            return 0;
        }
        m_dwFootprint |= 1u << cell;
        m_anCellHeights[15 - cell] = TruncHeight(z);
        // Nonzero counts as set, whatever the number: flags 1, 0, 0, 5 give 1 + 8 = 9.
        m_abyCellFlags[15 - cell] = static_cast<uint8_t>((flags[0] != 0 ? 1 : 0) + (flags[1] != 0 ? 2 : 0) +
                                                         (flags[2] != 0 ? 4 : 0) + (flags[3] != 0 ? 8 : 0));
    }
    if (std::strcmp(ReadMeshTextLine(stream), "}") != 0)
    {
        TraceLog("Mesh %s: \"}\" expected after the boxes\n", m_strName.c_str());
        return 0;
    }
    return 1;
}

// Needs the final footprint and cell flags. Cell 15 alone (mask 0x8000) becomes 0x0008, 0x8000,
// 0x1000 and 0x0001 for r = 0 to 3.
void CMesh::RotateFootprint()
{
    static constexpr uint32_t RowMasks[4] = {0xF000, 0x0F00, 0x00F0, 0x000F};
    static constexpr uint32_t ColumnMasks[4] = {0x8888, 0x4444, 0x2222, 0x1111};
    static constexpr uint32_t Offsets[4][2] = {{0, 3}, {0, 0}, {3, 0}, {3, 3}};
    for (int32_t r = 0; r < 4; ++r)
    {
        uint32_t footprint = 0;
        uint64_t flagWord = 0;
        for (int32_t j = 0; j < CellCount; ++j)
        {
            const int32_t row = j / 4;
            const int32_t column = j % 4;
            const uint32_t f = m_abyCellFlags[j];
            const uint32_t b0 = f & 1;
            const uint32_t b1 = f >> 1 & 1;
            const uint32_t b2 = f >> 2 & 1;
            const uint32_t b3 = f >> 3 & 1;
            int32_t e = 0;
            uint32_t value = 0;
            // Besides moving the cell from j to e, each step of r rotates its four flag bits right
            // by one. Flags of 1 become 2, 1, 8 and 4 for r = 0 to 3.
            switch (r)
            {
                case 0:
                    e = row + 4 * (3 - column);
                    value = b2 << 3 | b3 << 2 | b0 << 1 | b1;
                    break;
                case 1:
                    e = 4 * row + column;
                    value = b1 << 3 | b2 << 2 | b3 << 1 | b0;
                    break;
                case 2:
                    e = 4 * column + 3 - row;
                    value = b0 << 3 | b1 << 2 | b2 << 1 | b3;
                    break;
                default:
                    e = 15 - (4 * row + column);
                    value = b3 << 3 | b0 << 2 | b1 << 1 | b2;
                    break;
            }
            // An unoccupied cell gets all four bits set, whatever its stored flags say.
            if ((m_dwFootprint >> (15 - j) & 1) != 0)
                footprint |= 1u << (15 - e);
            else
                value = 15;
            // Nibble 15 - e belongs to mask bit 15 - e. The shift reaches 60, so the value must be
            // widened before it.
            flagWord |= static_cast<uint64_t>(value) << (4 * (15 - e));
        }
        const uint32_t mask = footprint & 0xFFFF;
        // x and y are the last occupied column and row counted from 1, tested from the far end:
        // mask 0xC000 gives x = 2 and y = 1.
        const uint32_t x = (mask & 0x1111) != 0   ? 4
                           : (mask & 0x2222) != 0 ? 3
                           : (mask & 0x4444) != 0 ? 2
                           : (mask & 0x8888) != 0 ? 1
                                                  : 0;
        const uint32_t y = (mask & 0x000F) != 0   ? 4
                           : (mask & 0x00F0) != 0 ? 3
                           : (mask & 0x0F00) != 0 ? 2
                           : (mask & 0xF000) != 0 ? 1
                                                  : 0;
        int32_t p = 0;
        int32_t q = 0;
        // The scans below have no bound of their own and end only because some row and column is
        // occupied.
        if (mask != 0)
        {
            int32_t emptyRows = 0;
            while ((mask & RowMasks[emptyRows]) == 0)
                ++emptyRows;
            int32_t emptyColumns = 0;
            while ((mask & ColumnMasks[emptyColumns]) == 0)
                ++emptyColumns;
            p = (static_cast<int32_t>(x) - emptyRows) / 2 + emptyRows;
            q = (static_cast<int32_t>(y) - emptyColumns) / 2 + emptyColumns;
        }
        // Four values of 0..3 take two bits each, so the sum fits the top byte. A full grid has p
        // = q = 2; for r = 0 that is 0 + 48 + 8 + 2 = 58, and the word is 0x3A00FFFF.
        const uint32_t placement =
            Offsets[r][0] * 64 + Offsets[r][1] * 16 + static_cast<uint32_t>(p) * 4 + static_cast<uint32_t>(q);
        m_adwFootprints[r] = footprint | placement << 24;
        m_aqwRotatedFlags[r] = flagWord;
    }
}
