// The names a side hands to its new units, in turn from each name list.
#include "core/Format.h"
#include "core/Translation.h"
#include "players/CPlayer.h"

namespace
{

constexpr int32_t MaxNames = 1000;

CStr NameKey(int32_t list, int32_t index)
{
    return StrFormat("translateName%d_%d", list, index);
}

} // namespace

int32_t CPlayer::NextUnitName(int32_t list, CWStr& out)
{
    out = CWStr();
    if (list < 0)
        return 0;
    int32_t count = 0;
    while (count < MaxNames && HasTranslation(NameKey(list, count).c_str()) != 0)
        ++count;
    if (count <= 0)
        return 0;
    if (m_aNameCounters.GetSize() <= list)
    {
        const int32_t from = m_aNameCounters.GetSize();
        m_aNameCounters.SetSize(list + 1, -1, 1);
        for (int32_t i = from; i <= list; ++i)
            m_aNameCounters[i] = 0;
    }
    int32_t& counter = m_aNameCounters[list];
    // A counter from a save may lie outside the list's names.
    if (counter < 0 || counter >= count)
        counter = 0;
    TranslateOrEmpty(out, NameKey(list, counter).c_str());
    if (++counter >= count)
        counter = 0;
    return 1;
}
