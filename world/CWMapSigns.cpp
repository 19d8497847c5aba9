// The world's map signs.
#include "world/CW.h"

#include "core/CHashStream.h"
#include "core/CStream.h"

namespace
{

int32_t FindSign(const CMapSignList& signs, int32_t id)
{
    for (int32_t i = 0; i < signs.GetSize(); ++i)
    {
        if (signs[i].id == id)
            return i;
    }
    return -1;
}

} // namespace

int32_t CW::AddMapSign(int32_t x, int32_t y, int32_t z, int32_t kind, int32_t lifetime, int32_t origin)
{
    const int32_t id = m_nNextSignId;
    // The counter only grows; it wraps instead of overflowing.
    m_nNextSignId = static_cast<int32_t>(static_cast<uint32_t>(m_nNextSignId) + 1u);
    m_aMapSigns.Add(SMapSign{x, y, z, kind, lifetime, id, origin});
    return id;
}

void CW::MoveMapSign(int32_t id, int32_t x, int32_t y, int32_t z)
{
    if (const int32_t i = FindSign(m_aMapSigns, id); i >= 0)
    {
        m_aMapSigns[i].x = x;
        m_aMapSigns[i].y = y;
        m_aMapSigns[i].z = z;
    }
}

void CW::RemoveMapSign(int32_t x, int32_t y, int32_t z, int32_t origin)
{
    for (int32_t i = 0; i < m_aMapSigns.GetSize(); ++i)
    {
        const SMapSign& sign = m_aMapSigns[i];
        if (sign.x == x && sign.y == y && sign.z == z && sign.origin == origin)
        {
            m_aMapSigns.RemoveAt(i);
            return;
        }
    }
}

void CW::RemoveMapSignById(int32_t id)
{
    m_aMapSigns.RemoveAt(FindSign(m_aMapSigns, id));
}

void CW::SaveMapSigns(CStream& stream)
{
    // The signs are the minimap's: those of objects follow what the local side sees, pings and the player scripts'
    // signs come to the local side alone, and all draw their ids from one counter. The state hash writes an empty
    // list and counter, as peers would otherwise disagree.
    if (IsWritingStateHash())
    {
        stream.WriteInt(0).WriteInt(0).WriteInt(0);
        return;
    }
    m_aMapSigns.Save(stream);
    stream.WriteInt(m_nNextSignId);
}
