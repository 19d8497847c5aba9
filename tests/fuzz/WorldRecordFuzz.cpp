// The world record of a saved game, read from an object archive: the rectangle, the description, the level file's
// name and id, the layer deltas, the object grid and the world's lists, against a fixed 64 x 64 level file. What is
// read is written again. Input: the archive's bytes.
#include "app/state/CGame.h"
#include "app/state/LogicClasses.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CSWDFileSystem.h"
#include "core/TraceLog.h"
#include "objects/CClassRegistry.h"
#include "tests/fuzz/FuzzLevelFiles.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

CSWDFileSystem& Files()
{
    static CSWDFileSystem files;
    return files;
}

void SetUp()
{
    DiscardTraceLog();
    RegisterLogicClasses(CClassRegistry::Program());
    const std::vector<uint8_t> land = fuzzlevels::FlatLand(64, 64);
    CArchiveWriter archive;
    archive.entries.push_back(fuzzlevels::Entry("Levels\\W.lnd", 2, LevelFiles::LandWord, land.data(), land.size()));
    if (!archive.Write((std::string(fuzzlevels::Folder()) + "/Levels.wd").c_str()))
        std::abort();
    Files().AddFile(fuzzlevels::Folder(), "Levels.wd");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (SetUp(), true);
    (void)ready;
    if (size > (1u << 20))
        return 0;
    CSWDFileSystem::SetInstance(&Files());
    std::vector<uint8_t> bytes(data, data + size);
    uint8_t* block = bytes.data();
    int32_t length = static_cast<int32_t>(bytes.size());
    CW* world = nullptr;
    {
        CObjectArchive archive;
        archive.Attach(new CMemoryStream(&block, &length, CStream::ModeRead));
        archive.SetClassFactory(&CClassRegistry::Program());
        archive.ReadTypedObjectRef(world);
    }
    if (world != nullptr)
    {
        uint8_t* out = nullptr;
        int32_t written = 0;
        {
            CObjectArchive archive;
            archive.Attach(new CMemoryStream(&out, &written, CStream::ModeWrite));
            archive.SetClassFactory(&CClassRegistry::Program());
            archive.WriteObjectRef(world);
        }
        delete[] out;
        delete world;
    }
    ResetCellLayersForTests();
    CSWDFileSystem::SetInstance(nullptr);
    return 0;
}
