#include "world/ObjectGrid.h"

void objectgrid::Prune(CObjectRefList& bucket, CRefArray& dropped)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < bucket.GetSize(); ++i)
    {
        CRefObject* entry = bucket[i];
        if (entry != nullptr && entry->IsLinked())
            bucket[kept++] = entry;
        else if (entry != nullptr)
            dropped.Add(entry);
    }
    // The slots past `kept` were moved or handed to `dropped`: shorten without releasing them.
    for (int32_t i = kept; i < bucket.GetSize(); ++i)
        bucket[i] = nullptr;
    bucket.SetSize(kept, -1, 0);
}
