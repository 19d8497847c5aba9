// Loads the interface's saved block from arbitrary bytes into fake views and worlds, then writes it again.
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "tests/fuzz/FuzzInterfaceState.h"
#include "ui/InterfaceSavedState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 16))
        return 0;
    const uint8_t mode = data[0];
    fuzzinterface::SetUp(mode);
    const int32_t network = fuzzinterface::Network(mode);
    const int32_t world = fuzzinterface::World(mode);
    int32_t length = static_cast<int32_t>(size - 1);
    auto* buffer = new uint8_t[size];
    std::memcpy(buffer, data + 1, size - 1);
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &length, CStream::ModeRead));
        // A load either succeeds with the archive good or fails through it.
        if ((LoadInterfaceBlock(archive, network, world) == 1) != archive.IsGood())
            std::abort();
    }
    delete[] buffer;

    uint8_t* written = nullptr;
    int32_t writtenSize = 0;
    {
        CObjectArchive archive(new CMemoryStream(&written, &writtenSize, CStream::ModeWrite));
        if (SaveInterfaceBlock(archive, network, world) != 1)
            std::abort();
        archive.Close();
    }
    delete[] written;
    fuzzinterface::TearDown();
    return 0;
}
