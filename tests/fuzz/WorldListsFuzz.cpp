// Loads arbitrary bytes as each of the world's list forms (map signs, delayed creations, short lists, named points):
// every input must be refused or read, never crash; what was read saves again and is searched.
#include "core/CMemoryStream.h"
#include "world/CNamedPointListArray.h"
#include "world/snapshot/CDelayedCreationList.h"
#include "world/snapshot/CMapSignList.h"
#include "world/snapshot/CShortList.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

template <class List>
void LoadAs(const uint8_t* data, size_t size, List& list)
{
    int32_t length = static_cast<int32_t>(size);
    auto* block = new uint8_t[size + 1];
    if (size > 0)
        std::memcpy(block, data, size);
    {
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        list.Load(stream);
        uint8_t* out = nullptr;
        int32_t outSize = 0;
        CMemoryStream writer(&out, &outSize, CStream::ModeWrite);
        list.Save(writer);
        writer.Close();
        delete[] out;
    }
    delete[] block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    CMapSignList signs;
    LoadAs(data, size, signs);
    CDelayedCreationList delayed;
    LoadAs(data, size, delayed);
    CShortList shorts;
    LoadAs(data, size, shorts);
    CNamedPointListArray points;
    LoadAs(data, size, points);
    // Every stored point of a list in key order is found again by its name and key (a damaged file's list keeps
    // its stored order, where a key search may miss), and the list takes changes.
    for (const CNamedPointList& group : points)
    {
        if (points.FindGroup(group.name.c_str()) != &group)
            continue;
        bool ordered = true;
        for (int32_t i = 1; i < group.points.GetSize(); ++i)
            ordered = ordered && !(group.points[i].key < group.points[i - 1].key);
        if (!ordered)
            continue;
        for (const SPointRecord& point : group.points)
        {
            if (points.Find(group.name.c_str(), point.key) == nullptr)
                __builtin_trap();
        }
    }
    if (points.GetSize() > 0)
    {
        const CStr name = points[0].name;
        points.Set(name.c_str(), 0, 1, 2, 3, 4);
        points.Remove(name.c_str(), 0);
    }
    return 0;
}
