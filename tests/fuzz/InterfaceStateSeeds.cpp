// Writes the seeds of fuzz_interface_state with the interface's own writer: interface-state-seeds FOLDER.
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "graphics/camera/CCamera.h"
#include "graphics/camera/CProjection.h"
#include "tests/fuzz/FuzzInterfaceState.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceSavedState.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{

// With cut, the cameras stand elsewhere than the target's and the block loses its last cut bytes: a load that applied
// the cameras before it found the block short would move them.
bool WriteSeed(const std::string& folder, const char* name, uint8_t mode, uint32_t flags, int32_t cut = 0)
{
    // The target calls the same SetUp with the mode byte, so the block is written under the setup
    // it will be loaded into.
    fuzzinterface::SetUp(mode);
    if (cut > 0)
    {
        for (int32_t i = 0; i < CProjection::GetCameraCount(); ++i)
        {
            CCamera& camera = *CProjection::GetCamera(i);
            camera.SetView(camera.x + 3.0f, camera.y + 2.0f, 20.0f, 1.0f, 0.75f, 1);
        }
    }
    // Set after SetUp and before the save, so that the block carries these values.
    GetInterfaceState().flags = flags;
    InterfaceSavedValues& v = GetInterfaceSavedValues();
    v.topBorderPercent = 15;
    v.bottomBorderPercent = 20;
    v.topBorderColour = 0xFF000000u;
    v.bottomBorderColour = 0xC0101010u;
    v.objectivesBlinkStamp = 4200;
    uint8_t* bytes = nullptr;
    int32_t size = 0;
    {
        CObjectArchive archive(new CMemoryStream(&bytes, &size, CStream::ModeWrite));
        SaveInterfaceBlock(archive, fuzzinterface::Network(mode), fuzzinterface::World(mode));
        archive.Close();
    }
    std::ofstream out(folder + "/" + name, std::ios::binary);
    // The mode goes first because the target takes byte 0 as its mode and everything after it as
    // the block.
    out.put(static_cast<char>(mode));
    // The cut comes off the end: a block of 100 bytes with a cut of 8 gives 92. A block no longer
    // than the cut writes nothing, which keeps the length from going negative.
    out.write(reinterpret_cast<const char*>(bytes), size > cut ? size - cut : 0);
    delete[] bytes;
    fuzzinterface::TearDown();
    // A file that could not be opened leaves the stream failed, so the seed counts as not written.
    return static_cast<bool>(out);
}

} // namespace

// Exits with 0 when the seeds are written, 1 when one fails and 2 on a wrong call.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: interface-state-seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const uint32_t game = InterfaceFlag::Initial | (1u << 4) | (1u << 7) | (1u << 11) | (1u << 26);
    const uint32_t talk = InterfaceFlag::Initial | (1u << 10) | (1u << 12) | (1u << 14) | (1u << 23) | (1u << 27);
    // The chain stops at the first seed that fails, leaving the later ones unwritten. Each cut
    // seed shares its mode and flags with a whole one, \"game\" or \"network-world0\", and differs
    // in its camera places and the 8 bytes missing at its end.
    const bool written = WriteSeed(folder, "game", 0x00, game) && WriteSeed(folder, "talk", 0x00, talk) &&
                         WriteSeed(folder, "editor", 0x08, game | (1u << 6)) &&
                         WriteSeed(folder, "network-world0", 0x01, talk) &&
                         WriteSeed(folder, "network-world1-joined", 0x13, game) &&
                         WriteSeed(folder, "game-cut-after-cameras", 0x00, game, 8) &&
                         WriteSeed(folder, "network-world0-cut", 0x01, talk, 8);
    return written ? 0 : 1;
}
