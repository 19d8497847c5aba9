/*
 * Holds command buttons, streams them, and merges the offers of several objects into one list that
 * can then be sorted. Merge looks a button up by its command and either appends it or folds its
 * flags into the first match. Sorting is a separate step, because Merge appends at the end
 * whatever the order key.
 */
#include "objects/CShortcutList.h"

#include "core/CStr.h"
#include "core/CStream.h"
#include "ui/services/CommandDesc.h"

#include <algorithm>

CCommandButton::CCommandButton()
{
    words[CommandWord] = 2;
    words[OrderKeyWord] = -1;
    words[IconWord] = -1;
    words[MixedIconWord] = -1;
}

void CCommandButton::Load(CStream& stream)
{
    // The texts sit between the integers in the stream, so words 9, 12, 14 and 15 of the array are
    // neither read nor written. Save must keep the same interleaving.
    for (int32_t i = 0; i <= 8; ++i)
        stream.ReadInt(words[i]);
    ReadWStr(stream, text9);
    stream.ReadInt(words[10]).ReadInt(words[11]);
    ReadWStr(stream, text12);
    stream.ReadInt(words[13]);
    ReadWStr(stream, text14);
    ReadWStr(stream, text15);
    stream.ReadInt(words[16]).ReadInt(words[17]);
}

void CCommandButton::Save(CStream& stream) const
{
    for (int32_t i = 0; i <= 8; ++i)
        stream.WriteInt(words[i]);
    WriteWStr(stream, text9);
    stream.WriteInt(words[10]).WriteInt(words[11]);
    WriteWStr(stream, text12);
    stream.WriteInt(words[13]);
    WriteWStr(stream, text14);
    WriteWStr(stream, text15);
    stream.WriteInt(words[16]).WriteInt(words[17]);
}

namespace shortcuts
{

int32_t Find(const CCommandButtonArray& list, int32_t command)
{
    for (int32_t i = 0; i < list.GetSize(); ++i)
    {
        if (list[i].Command() == command)
            return i;
    }
    return -1;
}

void Merge(CCommandButtonArray& list, const CCommandButton& button)
{
    using W = CCommandButton;
    const int32_t at = Find(list, button.Command());
    if (at < 0)
    {
        list.Add(button);
        return;
    }
    CCommandButton& kept = list[at];
    // A state button that is already mixed takes the other branch, so a differing parameter can
    // still give it a further button.
    if (kept.words[W::StateWord] != 0 && !kept.IsMixed())
    {
        if (kept.Icon() != button.Icon() || !(kept.text9 == button.text9))
            kept.words[W::MixedWord] = 1;
    }
    else if (kept.Parameter() != button.Parameter() && FindCommandDesc(button.Command()) != nullptr)
    {
        list.Add(button);
        return;
    }
    // The flags are compared as zero or nonzero. A difference means that one side lacks the flag,
    // so clearing it leaves it set only where both have it.
    if ((kept.words[W::HiddenWord] == 0) != (button.words[W::HiddenWord] == 0))
        kept.words[W::HiddenWord] = 0;
    if ((kept.words[W::DisabledWord] == 0) != (button.words[W::DisabledWord] == 0))
        kept.words[W::DisabledWord] = 0;
    if ((kept.words[W::ShortcutWord] == 0) != (button.words[W::ShortcutWord] == 0))
        kept.words[W::ShortcutWord] = 1;
}

bool Before(const CCommandButton& a, const CCommandButton& b)
{
    if (a.OrderKey() != b.OrderKey())
        return a.OrderKey() < b.OrderKey();
    if (a.Command() != b.Command())
        return a.Command() < b.Command();
    return a.Parameter() < b.Parameter();
}

void SortRange(CCommandButtonArray& list, int32_t first, int32_t last)
{
    // The end is exclusive: in a list of five, last 2 gives end 3, while last -1 or 9 gives end 5.
    const int32_t end = last < 0 || last >= list.GetSize() ? list.GetSize() : last + 1;
    if (first < 0 || end - first < 2)
        return;
    // The end pointer is counted from element 0, so ElementAt is never asked for the index just
    // past the list.
    std::stable_sort(list.ElementAt(first), list.ElementAt(0) + end, Before);
}

} // namespace shortcuts
