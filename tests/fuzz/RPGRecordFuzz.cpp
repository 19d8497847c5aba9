// Reads an RPG character record from arbitrary bytes, once as its stream form and once as its packed copy, then the
// same bytes as a character list and as the lobby's compressed reply: every input must be refused or read, never
// crash nor inflate without bound; what was read is written and packed again.
#include "core/CMemoryStream.h"
#include "core/TraceLog.h"
#include "objects/CRPGCharacterData.h"
#include "objects/RPGCharacterStore.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    static bool ready = (DiscardTraceLog(), true);
    (void)ready;
    CRPGCharacterData record;
    {
        int32_t length = static_cast<int32_t>(size);
        auto* buffer = new uint8_t[size + 1];
        if (size > 0)
            std::memcpy(buffer, data, size);
        {
            CMemoryStream stream(&buffer, &length, CStream::ModeRead);
            record.Read(stream);
        }
        delete[] buffer;
    }
    CRPGCharacterData packed;
    packed.SetBlob(data, size);
    packed.Unpack();
    uint8_t* out = nullptr;
    int32_t outSize = 0;
    {
        CMemoryStream writer(&out, &outSize, CStream::ModeWrite);
        packed.Write(writer);
        writer.Close();
    }
    delete[] out;
    packed.Pack();

    CRPGCharacterList list;
    {
        int32_t length = static_cast<int32_t>(size);
        auto* buffer = new uint8_t[size + 1];
        if (size > 0)
            std::memcpy(buffer, data, size);
        {
            CMemoryStream stream(&buffer, &length, CStream::ModeRead);
            ReadRPGCharacterList(stream, list);
        }
        delete[] buffer;
    }
    if (!list.records.empty())
        PackRPGCharacterList(list, list.accountName);
    CRPGCharacterList reply;
    UnpackRPGCharacterList(data, size, reply, MaxLobbyInflated);
    return 0;
}
