// Loads arbitrary bytes as each kind of saved array: every input must be refused or read, never crash.
#include "core/ArrayTypes.h"
#include "core/CMemoryStream.h"
#include "core/CStrArray.h"
#include "core/CWStrArray.h"
#include "core/GameRandom.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
template <class Array>
void LoadAs(const uint8_t* data, size_t size)
{
    int32_t length = static_cast<int32_t>(size);
    uint8_t* block = new uint8_t[size + 1];
    if (size > 0)
    {
        std::memcpy(block, data, size);
    }
    {
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        Array array;
        if (array.Load(stream) != 0)
        {
            // What was read must save again.
            uint8_t* out = nullptr;
            int32_t outSize = 0;
            CMemoryStream writer(&out, &outSize, CStream::ModeWrite);
            array.Save(writer);
            writer.Close();
            delete[] out;
        }
    }
    delete[] block;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
    {
        return 0;
    }
    LoadAs<CIntArray>(data, size);
    LoadAs<CStrArray>(data, size);
    LoadAs<CWStrArray>(data, size);
    LoadAs<CArray20>(data, size);
    return 0;
}
