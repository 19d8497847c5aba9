// Reads object references and an array of them from arbitrary bytes over a small registered class set, and walks
// everything that comes back.
#include "core/CDynArray.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CObjectRefRule.h"
#include "tests/core/ArchiveTestClasses.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace
{

// Touches every object reachable from one that was read, so a stale pointer shows up under the sanitizers.
uint32_t Walk(CSerializable* root)
{
    uint32_t sum = 0;
    std::unordered_set<CSerializable*> seen;
    std::vector<CSerializable*> pending{root};
    while (!pending.empty())
    {
        CSerializable* object = pending.back();
        pending.pop_back();
        if (!object || !seen.insert(object).second)
            continue;
        sum += object->GetClassId();
        if (auto* node = dynamic_cast<archivetest::Node*>(object))
        {
            sum += static_cast<uint32_t>(node->value);
            pending.push_back(node->first);
            pending.push_back(node->second);
        }
    }
    return sum;
}

} // namespace

// The first byte tells how many references to read before the rest is read as an array of references.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    const int references = data[0] % 16;
    ++data;
    --size;
    archivetest::TestFactory factory;
    int32_t length = static_cast<int32_t>(size);
    auto* buffer = new uint8_t[size + 1];
    if (size)
        std::memcpy(buffer, data, size);
    volatile uint32_t sink = 0;
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &length, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        for (int i = 0; i < references && archive.IsGood(); ++i)
        {
            CSerializable* object = nullptr;
            archive.ReadObjectRef(object);
            if (object)
                sink = sink + Walk(object);
        }
        CDynArray<CSerializable*, CObjectRefRule<CSerializable>> array;
        if (array.Load(archive))
        {
            for (int32_t i = 0; i < array.GetSize(); ++i)
                sink = sink + Walk(array[i]);
        }
    }
    delete[] buffer;
    return 0;
}
