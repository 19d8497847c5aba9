#include "players/CPlacementController.h"

#include "core/CStream.h"
#include "objects/CGeneric.h"
#include "objects/TypeIdStreams.h"
#include "players/CPlayer.h"
#include "players/ControllerRecords.h"
#include "world/CW.h"

namespace
{

bool InWorld(CGeneric* object, const CW* world)
{
    if (object == nullptr)
        return false;
    const CPlayer* owner = object->GetPlayer();
    return owner != nullptr && owner->GetWorld() == world;
}

template <class Table>
void LoadTable(CStream& stream, Table& table)
{
    if (stream.IsGood() && !table.Load(stream))
        stream.SetState(CStream::StateNotAllowed);
}

} // namespace

void CPlacementMarker::Load(CStream& stream)
{
    stream.ReadInt(kind).ReadInt(role);
    ReadCountedRef(stream, command);
    ReadCountedRef(stream, second);
    for (int32_t& word : savedWords)
        stream.ReadInt(word);
    stream.ReadInt(secondMeshSlot).ReadInt(savedWord).ReadInt(meshSlot).ReadInt(scriptFlag);
    LoadTable(stream, path);
    stream.ReadInt(savedWord2).ReadByte(savedByte);
    for (CShort3& savedCell : savedCells)
        savedCell.Load(stream);
    stream.ReadInt(direction);
    cell.Load(stream);
    ReadCountedRef(stream, target);
    previewId = -1;
}

void CPlacementMarker::Save(CStream& stream) const
{
    stream.WriteInt(kind).WriteInt(role);
    WriteCountedRef(stream, command);
    WriteCountedRef(stream, second);
    for (int32_t word : savedWords)
        stream.WriteInt(word);
    stream.WriteInt(secondMeshSlot).WriteInt(savedWord).WriteInt(meshSlot).WriteInt(scriptFlag);
    path.SaveTo(stream);
    stream.WriteInt(savedWord2).WriteByte(savedByte);
    for (const CShort3& savedCell : savedCells)
        savedCell.Save(stream);
    stream.WriteInt(direction);
    cell.Save(stream);
    WriteCountedRef(stream, target);
}

void CPlacementEntry::Load(CStream& stream)
{
    stream.ReadInt(kind).ReadInt(shownFlags);
    ReadCountedRef(stream, object);
    stream.ReadInt(listIndex).ReadInt(listCount).ReadInt(loop);
    LoadTable(stream, markers);
}

void CPlacementEntry::Save(CStream& stream) const
{
    stream.WriteInt(kind).WriteInt(shownFlags);
    WriteCountedRef(stream, object);
    stream.WriteInt(listIndex).WriteInt(listCount).WriteInt(loop);
    markers.SaveTo(stream);
}

void CSharedPreview::Load(CStream& stream)
{
    stream.ReadInt(count).ReadInt(meshSlot);
    cell.Load(stream);
    ReadCountedRef(stream, target);
    stream.ReadInt(previewId);
}

void CSharedPreview::Save(CStream& stream) const
{
    stream.WriteInt(count).WriteInt(meshSlot);
    cell.Save(stream);
    WriteCountedRef(stream, target);
    stream.WriteInt(previewId);
}

CPlacementController::CPlacementController() = default;

CPlacementController::~CPlacementController()
{
    m_sharedPreviews.SetSize(0, -1, 1);
    m_entries.SetSize(0, -1, 1);
    ReleaseRef(m_second);
    ReleaseRef(m_ghost);
}

void CPlacementController::Save(CStream& stream) const
{
    stream.WriteInt(m_refreshCountdown).WriteByte(m_mode).WriteByte(m_levelRule);
    stream.WriteInt(m_commandWord).WriteInt(m_spare).WriteByte(m_pieceKind);
    stream.WriteInt(m_modePair[0]).WriteInt(m_modePair[1]);
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(m_player);
    else
        stream.WriteUInt(0);
    stream.WriteByte(m_state).WriteInt(m_blockFlag);
    m_lineCells.SaveTo(stream);
    m_currentCell.Save(stream);
    m_lineEnd.Save(stream);
    stream.WriteByte(m_valid).WriteInt(m_blockMask);
    WriteTypeIdAsName(stream, m_objectType);
    stream.WriteInt(m_spare2);
    WriteCountedRef(stream, m_ghost);
    stream.WriteInt(m_rotation).WriteInt(m_footprintOffset[0]).WriteInt(m_footprintOffset[1]).WriteInt(m_autoRotate);
    WriteCountedRef(stream, m_second);
    stream.WriteInt(m_overlayRect.left).WriteInt(m_overlayRect.top).WriteInt(m_overlayRect.right);
    stream.WriteInt(m_overlayRect.bottom);
    stream.WriteInt(m_markersShown).WriteInt(m_unitMarkersShown);
    m_entries.SaveTo(stream);
    for (int32_t word : m_footprintWords)
        stream.WriteInt(word);
    stream.WriteInt(m_meshWord).WriteInt(m_typeWord);
    m_sharedPreviews.SaveTo(stream);
}

void CPlacementController::Load(CStream& stream)
{
    stream.ReadInt(m_refreshCountdown).ReadByte(m_mode).ReadByte(m_levelRule);
    stream.ReadInt(m_commandWord).ReadInt(m_spare).ReadByte(m_pieceKind);
    stream.ReadInt(m_modePair[0]).ReadInt(m_modePair[1]);
    m_player = nullptr;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedObjectRef(m_player);
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
    stream.ReadByte(m_state).ReadInt(m_blockFlag);
    LoadTable(stream, m_lineCells);
    m_currentCell.Load(stream);
    m_lineEnd.Load(stream);
    stream.ReadByte(m_valid).ReadInt(m_blockMask);
    ReadTypeIdByName(stream, m_objectType);
    stream.ReadInt(m_spare2);
    ReadCountedRef(stream, m_ghost);
    stream.ReadInt(m_rotation).ReadInt(m_footprintOffset[0]).ReadInt(m_footprintOffset[1]).ReadInt(m_autoRotate);
    ReadCountedRef(stream, m_second);
    stream.ReadInt(m_overlayRect.left).ReadInt(m_overlayRect.top).ReadInt(m_overlayRect.right);
    stream.ReadInt(m_overlayRect.bottom);
    stream.ReadInt(m_markersShown).ReadInt(m_unitMarkersShown);
    LoadTable(stream, m_entries);
    for (int32_t& word : m_footprintWords)
        stream.ReadInt(word);
    stream.ReadInt(m_meshWord).ReadInt(m_typeWord);
    LoadTable(stream, m_sharedPreviews);
    // The previews it named are gone; they are made again as the markers show.
    m_sharedPreviews.SetSize(0, -1, 0);
}

void CPlacementController::SetPlayer(CPlayer* player)
{
    m_player = player;
    if (player != nullptr && m_state == 0 && player->GetWorld() != nullptr)
    {
        const CInt4& rect = player->GetWorld()->m_rect;
        m_currentCell = CShort3(static_cast<int16_t>((rect.left + rect.right) / 2),
                                static_cast<int16_t>((rect.top + rect.bottom) / 2), 0);
    }
}

void CPlacementController::OnWorldRemoved(CW* world)
{
    if (InWorld(m_ghost, world) || InWorld(m_second, world))
    {
        ReleaseRef(m_ghost);
        ReleaseRef(m_second);
        m_state = 0;
    }
    for (int32_t i = m_entries.GetSize() - 1; i >= 0; --i)
    {
        CPlacementEntry& entry = m_entries[i];
        if (InWorld(entry.object.Get(), world))
        {
            m_entries.RemoveAt(i);
            continue;
        }
        for (int32_t m = entry.markers.GetSize() - 1; m >= 0; --m)
        {
            const CPlacementMarker& marker = entry.markers[m];
            if (InWorld(marker.command.Get(), world) || InWorld(marker.second.Get(), world) ||
                InWorld(marker.target.Get(), world))
                entry.markers.RemoveAt(m);
        }
    }
}
