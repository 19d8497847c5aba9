// The body of a stored dialog scene (".tds", behind its entry header) read through the dialog scene's archive with
// the program's classes and a human player's controller for its talk part: every input must be refused or read,
// never crash; what was read is written again, applied as a new world over its cells and destroyed. Input: the
// body's bytes.
#include "app/state/CGame.h"
#include "app/state/LogicClasses.h"
#include "core/CMemoryStream.h"
#include "core/TraceLog.h"
#include "objects/CClassRegistry.h"
#include "objects/CGeneric.h"
#include "players/CLocalPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/snapshot/CSnapshotArchive.h"
#include "world/snapshot/CWorldSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

void SetUp()
{
    DiscardTraceLog();
    RegisterLogicClasses(CClassRegistry::Program());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (SetUp(), true);
    (void)ready;
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    bytes.push_back(0);
    uint8_t* block = bytes.data();
    int32_t length = static_cast<int32_t>(size);
    CLocalPlayer controller;
    CWorldSnapshot snapshot;
    int32_t read = 0;
    {
        CSnapshotArchive archive;
        archive.SetClassFactory(&CClassRegistry::Program());
        archive.SetOriginWorldIndex(0);
        archive.Attach(new CMemoryStream(&block, &length, CStream::ModeRead));
        read = snapshot.LoadBody(archive, 0, &controller);
    }
    if (read != 0 && CWorldSnapshot::IsRectAccepted(snapshot.m_rc) && !snapshot.m_cellWord.empty())
    {
        uint8_t* out = nullptr;
        int32_t outSize = 0;
        {
            CSnapshotArchive writer;
            writer.SetClassFactory(&CClassRegistry::Program());
            writer.Attach(new CMemoryStream(&out, &outSize, CStream::ModeWrite));
            snapshot.SaveBody(writer, 0, &controller);
        }
        delete[] out;
        CW world;
        world.SetRect(snapshot.m_rc);
        world.ApplySnapshot(&snapshot, nullptr, 1);
        world.FreeObjectGrid();
        ResetCellLayersForTests();
    }
    snapshot.Destroy();
    return 0;
}
