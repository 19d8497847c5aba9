// The device layer's life cycle on the recording device: creation, lost devices, resets and the resources they
// rebuild, the mouse-lag ring and missing resources.
#include "graphics/device/CGraphBuffer.h"
#include "graphics/device/CGraphQuads.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/MouseLag.h"
#include "graphics/device/ParticleStorage.h"
#include "graphics/device/StateEntries.h"
#include "graphics/setup/FrameRate.h"
#include "graphics/terrain/TerrainQuadStore.h"
#include "tests/graphics/GraphicsFixture.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace graphicstest
{
namespace
{

using platform::GfxStatus;

// Takes the device layer through creation, loss, reset and release on a recording device, and
// compares the lines that device logs with the state the layer keeps. Start() makes the device;
// the tests that loop over cases release it at the end of each pass so the next case gets a new
// one. Statuses queued on the device are met by later GraphBeginFrame calls, which decide whether
// to skip, reset or draw. ClearLog after the setup keeps creation lines out of later counts. The
// two closing tests need no device, as they check plain computations.
class DeviceLifecycle : public RecordingGraphics
{
};

TEST_F(DeviceLifecycle, CreationFillsTheTableAndTheResources)
{
    ASSERT_EQ(Start(), 1);
    for (int32_t i = 0; i < GraphDriverEntryCount; ++i)
    {
        // Entries 36 to 38 are expected to stay null and all the others to be filled, so a new
        // table entry without a function fails here.
        if (i >= 36 && i <= 38)
            EXPECT_EQ(GetGraphDriverEntry(i), nullptr) << i;
        else
            EXPECT_NE(GetGraphDriverEntry(i), nullptr) << i;
    }
    const GraphDeviceState& state = GraphDevice();
    EXPECT_NE(state.ringVertexBuffer, 0u);
    EXPECT_NE(state.ringIndexBuffer, 0u);
    // The logged sizes are bytes, not elements, so a change of vertex or index layout changes
    // these numbers too.
    EXPECT_EQ(Device().CountLines("CreateBuffer vertex 640000 dynamic"), 1);
    EXPECT_EQ(Device().CountLines("CreateBuffer index 120000 dynamic"), 1);
    // The quad batcher: 10000 vertices, 2500 quads of 6 indices.
    EXPECT_EQ(Device().CountLines("CreateBuffer vertex 320000 dynamic"), 1);
    // 2500 quads times 6 indices is 15000 indices, at 2 bytes each 30000 bytes.
    EXPECT_EQ(Device().CountLines("CreateBuffer index 30000 dynamic"), 1);
    EXPECT_EQ(GetParticleStorageInfo().capacity, 32760);
    EXPECT_EQ(GetParticleStorageInfo().bucketCount, 113);
    EXPECT_EQ(state.deviceReady, 1);
    EXPECT_EQ(state.screenScaleX, 320.0f);
    // The vertical scale is minus half the width, not half the height: 640 / 2 = 320, while 480 /
    // 2 would be 240.
    EXPECT_EQ(state.screenScaleY, -320.0f);
    EXPECT_NE(Trace().find("Graphics device: recording, 640x480, 32 bits, windowed"), std::string::npos) << Trace();
}

TEST_F(DeviceLifecycle, CapabilitiesChooseEntriesAndSizes)
{
    struct Case
    {
        int32_t maxPrimitives;
        bool destBlendOne;
        int32_t fullScreen;
        int32_t width;
        // The capacities are multiples of 12: a limit of 100 primitives comes down to 96, a limit
        // of 12 stays 12, and 65535 gives 32760.
        int32_t capacity;
        bool gamma;
        float scaleX;
    };
    const Case cases[] = {
        {65535, true, 0, 640, 32760, false, 320.0f},
        {100, false, 1, 1024, 96, true, 512.0f},
        {12, true, 1, 800, 12, true, 400.0f},
    };
    for (const Case& c : cases)
    {
        // The capabilities have to be set before Start(), because the capacity and the blend entry
        // are chosen from them when the device is made.
        s_caps.maxPrimitiveCount = c.maxPrimitives;
        s_caps.destBlendOne = c.destBlendOne;
        // Keeps a 4:3 picture: 640 gives 480, 1024 gives 768 and 800 gives 600.
        const int32_t height = c.width * 3 / 4;
        ASSERT_EQ(Start(c.width, height, c.fullScreen), 1) << c.width;
        EXPECT_EQ(GetParticleStorageInfo().capacity, c.capacity);
        // A particle vertex takes 28 bytes, so a capacity of 96 needs a buffer of 2688 bytes.
        EXPECT_EQ(Device().CountLines("CreateBuffer vertex " + std::to_string(c.capacity * 28) + " dynamic"), 1);
        EXPECT_EQ(GraphDevice().gammaAvailable, c.gamma ? 1 : 0);
        // Setting the gamma reports 1 only where a ramp is available, which in these cases means
        // full screen.
        EXPECT_EQ(GraphDriver.GraphSetGamma(2.0f, 1.0f, 0.5f), c.gamma ? 1 : 0);
        EXPECT_EQ(GraphDevice().screenScaleX, c.scaleX);
        // Without ONE as destination factor the additive entry blends by alpha.
        GraphDriver.GraphBlendAdd();
        EXPECT_EQ(GraphDevice().blendAdditive, c.destBlendOne ? 1 : 0);
        EXPECT_EQ(GraphDevice().blendAlpha, c.destBlendOne ? 0 : 1);
        GraphRelease(1);
    }
}

TEST_F(DeviceLifecycle, LostDeviceSkipsFramesThenRebuildsEverything)
{
    ASSERT_EQ(Start(), 1);
    // Both objects are kept across the reset; only the device buffers behind them are replaced.
    CGraphVertexBuffer* vertices = GraphCreateVertexBuffer(64);
    CGraphIndexBuffer* indices = GraphCreateIndexBuffer(96);
    Device().ClearLog();

    // Each GraphBeginFrame below meets one of these statuses in turn: the two lost ones end the
    // frame without a reset attempt, the third allows the reset.
    Device().QueueStatus(GfxStatus::Lost);
    Device().QueueStatus(GfxStatus::Lost);
    Device().QueueStatus(GfxStatus::NotReset);
    EXPECT_EQ(GraphBeginFrame(0, 0, 0, 0, 1), 0);
    EXPECT_EQ(GraphBeginFrame(0, 0, 0, 0, 1), 0);
    EXPECT_EQ(Device().CountLines("BeginFrame"), 0);
    EXPECT_EQ(Device().CountLines("Reset"), 0);

    // The call that resets the device also begins the frame, so no further frame is lost after a
    // successful reset.
    ASSERT_EQ(GraphBeginFrame(255.0f, 128.0f, 0.0f, 255.0f, 1), 1);
    EXPECT_EQ(Device().CountLines("Reset = 1"), 1);
    // Rebuilt: the ring buffers, the listed buffers with their element counts (now static), the particle storage
    // with its capacity and the quad batcher's buffers.
    EXPECT_EQ(Device().CountLines("CreateBuffer vertex 640000 dynamic"), 1);
    EXPECT_EQ(Device().CountLines("CreateBuffer index 120000 dynamic"), 1);
    // 64 vertices of 32 bytes are 2048 bytes, and 96 indices of 2 bytes are 192.
    EXPECT_EQ(Device().CountLines("CreateBuffer vertex 2048 static"), 1);
    EXPECT_EQ(Device().CountLines("CreateBuffer index 192 static"), 1);
    EXPECT_NE(vertices->GetBuffer(), 0u);
    EXPECT_NE(indices->GetBuffer(), 0u);
    // 32760 particle vertices of 28 bytes are 917280 bytes.
    EXPECT_GE(Device().CountLines("CreateBuffer vertex 917280 dynamic"), 1);
    EXPECT_EQ(GetParticleStorageInfo().capacity, 32760);
    EXPECT_NE(CGraphQuads::Instance().GetVertexBuffer(), 0u);
    EXPECT_NE(CGraphQuads::Instance().GetIndexBuffer(), 0u);
    // Alpha 255 in the top byte, then red 255, green 128, blue 0.
    EXPECT_EQ(Device().CountLines("Clear 3 FFFF8000 1 0"), 1);
    EXPECT_EQ(GraphEndFrame(1), 1);
    EXPECT_EQ(Device().CountLines("Present"), 1);

    // Releasing the objects takes them off the lists that a reset walks, so both counts return to
    // zero.
    vertices->Release();
    indices->Release();
    EXPECT_EQ(GetVertexBufferListCount(), 0);
    EXPECT_EQ(GetIndexBufferListCount(), 0);
}

TEST_F(DeviceLifecycle, FailedResetIsTriedAgainNextFrame)
{
    ASSERT_EQ(Start(), 1);
    // Two statuses are needed because the failed attempt uses up the first one.
    Device().QueueStatus(GfxStatus::NotReset);
    Device().QueueStatus(GfxStatus::NotReset);
    Device().SetResetFails(true);
    EXPECT_EQ(GraphBeginFrame(0, 0, 0, 0, 0), 0);
    Device().SetResetFails(false);
    EXPECT_EQ(GraphBeginFrame(0, 0, 0, 0, 0), 1);
    // The number after the equals sign is the result of the reset: one failure, then one success.
    EXPECT_EQ(Device().CountLines("Reset = 0"), 1);
    EXPECT_EQ(Device().CountLines("Reset = 1"), 1);
    // Both frames pass 0 as the last argument, which asks for no clearing even when the frame
    // begins.
    EXPECT_EQ(Device().CountLines("Clear"), 0);
}

TEST_F(DeviceLifecycle, MissingAntialiasingSettingIsWrittenAsOne)
{
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(UserDword("Graphics\\Direct3D", "SetAntialiasing"), 1u);
    EXPECT_EQ(GraphDevice().antialiasing, 1);
    // The setting stays 1 although the list of multisample types is empty, so the two must be read
    // separately.
    EXPECT_TRUE(GraphDevice().multisampleTypes.empty());
}

TEST_F(DeviceLifecycle, MouseLagRing)
{
    struct Case
    {
        // 0 turns the fences off, 1 asks for a single slot, and -1 lets the frame rate choose the
        // ring size.
        int32_t setting;
        float frameRate;
        int32_t fencesAfterFiveFrames;
        int32_t ringSize;
    };
    // The sizes chosen by rate fit a tenth of the rate, cut to a whole number and held between 2
    // and 8: 45.9 gives 4, 10 gives 1 and is raised to 2, 95 gives 9 and is lowered to 8.
    const Case cases[] = {{0, 60.0f, 0, 2}, {1, 60.0f, 5, 1}, {-1, 45.9f, 5, 4}, {-1, 10.0f, 5, 2}, {-1, 95.0f, 5, 8}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(Start(), 1);
        GraphSetReduceMouseLag(1);
        GraphSetMouseLagFrames(c.setting);
        // The ring state is shared, so a countdown left by the previous case must not carry over
        // into this one.
        MouseLag().countdown = 0;
        PublishedFrameRate() = c.frameRate;
        Device().ClearLog();
        for (int32_t frame = 0; frame < 5; ++frame)
        {
            ASSERT_EQ(GraphBeginFrame(0, 0, 0, 0, 0), 1);
            ASSERT_EQ(GraphEndFrame(1), 1);
        }
        EXPECT_EQ(Device().CountLines("InsertFence"), c.fencesAfterFiveFrames) << c.setting;
        // With fences off the ring size is not checked, so the 2 in the first case has no effect.
        if (c.fencesAfterFiveFrames != 0)
        {
            EXPECT_EQ(MouseLag().ringSize, c.ringSize) << c.frameRate;
        }
        if (c.setting == 1)
        {
            // One slot: every frame waits for its own fence.
            const std::vector<std::string> lines = Device().LinesStartingWith("InsertFence");
            const std::vector<std::string> waits = Device().LinesStartingWith("WaitFence");
            ASSERT_EQ(waits.size(), lines.size());
            // Cuts the fence number out of the insert line: \"InsertFence = 7\" must be matched by
            // \"WaitFence 7\".
            EXPECT_EQ(waits.back(), "WaitFence " + lines.back().substr(std::string("InsertFence = ").size()));
        }
        GraphRelease(1);
    }
    EXPECT_EQ(MouseLagRingSizeFor(20.9f), 2);
    EXPECT_EQ(MouseLagRingSizeFor(80.0f), 8);
    // A setting is held between -1 and 7, so 9 becomes 7 and -5 becomes -1, although a size chosen
    // by rate may reach 8.
    GraphSetMouseLagFrames(9);
    EXPECT_EQ(MouseLag().ringSetting, 7);
    GraphSetMouseLagFrames(-5);
    EXPECT_EQ(MouseLag().ringSetting, -1);
}

TEST_F(DeviceLifecycle, FailedBufferCreationSkipsItsUsersWithOneTraceLine)
{
    ASSERT_EQ(Start(), 1);
    // A listed buffer whose creation fails: locking it gives nothing, with one trace line however often.
    Device().FailBuffersOfSize(64 * 32);
    CGraphVertexBuffer* vertices = GraphCreateVertexBuffer(64);
    EXPECT_EQ(vertices->GetBuffer(), 0u);
    EXPECT_EQ(vertices->Lock(0, 64, platform::GfxMapMode::Discard), nullptr);
    EXPECT_EQ(vertices->Lock(0, 1, platform::GfxMapMode::Discard), nullptr);
    vertices->Unlock();
    const std::string trace = Trace();
    const std::string line = "the terrain vertex buffer could not be created";
    ASSERT_NE(trace.find(line), std::string::npos) << trace;
    // Searching again from one character past the first match shows that the two failed locks left
    // a single line.
    EXPECT_EQ(trace.find(line, trace.find(line) + 1), std::string::npos);
    vertices->Release();

    // The particle index buffers are filled through maps: a failed map writes nothing and the device survives.
    Device().FailBuffersOfSize(0);
    Device().SetMapsFail(true);
    GraphCreateParticleBuffers(120);
    // The buffer itself exists even though filling it failed, so its id alone does not prove that
    // it holds indices.
    EXPECT_NE(GetParticleStorageInfo().quadIndexBuffer, 0u);
    Device().SetMapsFail(false);
    GraphCreateParticleBuffers(120);
    const platform::GfxId quads = GetParticleStorageInfo().quadIndexBuffer;
    const std::vector<uint8_t>* bytes = Device().GetBufferBytes(quads);
    ASSERT_NE(bytes, nullptr);
    // 120 vertices: 30 quads of 6 indices.
    ASSERT_EQ(bytes->size(), 360u);
    const uint16_t* words = reinterpret_cast<const uint16_t*>(bytes->data());
    // Quad n uses vertices 4n to 4n + 3 as two triangles that share an edge; for n = 1 these are
    // 4, 5, 6 and 6, 5, 7.
    const uint16_t second[6] = {4, 5, 6, 6, 5, 7};
    EXPECT_TRUE(std::equal(second, second + 6, words + 6));
    // The last of the 180 indices belongs to quad 29, whose fourth vertex is 29 * 4 + 3 = 119.
    EXPECT_EQ(words[179], 119);

    // A ring index buffer that cannot be made stays missing; the frame still runs.
    Device().FailBuffersOfSize(120000);
    D3DResetDevice();
    EXPECT_EQ(GraphDevice().ringIndexBuffer, 0u);
    EXPECT_FALSE(GraphCheckResource(GraphDevice().ringIndexBuffer, "mesh ring index buffer"));
    EXPECT_EQ(GraphBeginFrame(0, 0, 0, 0, 1), 1);
    EXPECT_EQ(GraphEndFrame(1), 1);
}

TEST_F(DeviceLifecycle, WorkOfOtherThreadsWaitsForTheNextFrame)
{
    ASSERT_EQ(Start(), 1);
    int32_t runs = 0;
    auto count = [](void* context)
    {
        ++*static_cast<int32_t*>(context);
    };
    // Work queued from the test's own thread, which made the device, runs before the call returns.
    QueueDeviceWork(count, &runs);
    EXPECT_EQ(runs, 1);
    // Joining first means the worker has finished queueing, so the unchanged count below shows
    // deferred work and not a race.
    std::thread([&] { QueueDeviceWork(count, &runs); }).join();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(GetQueuedDeviceWorkCount(), 1);
    GraphBeginFrame(0, 0, 0, 0, 0);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(GetQueuedDeviceWorkCount(), 0);
}

TEST_F(DeviceLifecycle, ReleaseGivesTheWindowBackAndEmptiesTheLists)
{
    ASSERT_EQ(Start(), 1);
    CGraphIndexBuffer* indices = GraphCreateIndexBuffer(6);
    D3DReleaseDevice(1);
    EXPECT_EQ(GetGfxDevice(), nullptr);
    EXPECT_EQ(GetIndexBufferListCount(), 0);
    // The object outlives its device buffer, and its holder still has to release it, as happens
    // below.
    EXPECT_EQ(indices->GetBuffer(), 0u);
    EXPECT_EQ(GetParticleStorageInfo().writePosition, -1);
    EXPECT_EQ(CGraphQuads::Instance().GetVertexBuffer(), 0u);
    EXPECT_EQ(GraphBeginFrame(0, 0, 0, 0, 1), 0);
    indices->Release();
    // A second creation starts from nothing.
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(GetIndexBufferListCount(), 0);
}

TEST_F(DeviceLifecycle, TerrainQuadBlocksAreMadeAgainOnTheNextDevice)
{
    ASSERT_EQ(Start(), 1);
    TerrainQuadStore& store = TerrainQuadStore::Instance();
    // The store is a single shared instance, so blocks left by earlier tests are dropped before
    // counting.
    store.Release();
    const ScreenVertex quad[4] = {};
    // -1 stands for an empty chain; it is set again after Reset(), since the old head would refer
    // to a quad that is gone.
    int32_t head = -1;
    store.Add(head, nullptr, 0, 0, quad);
    ASSERT_EQ(store.GetBlockCount(), 1);
    ASSERT_NE(store.GetBlock(0).vertices, nullptr);
    // The device goes with its listed buffers; the blocks let theirs go too rather than keep buffers no device
    // makes again.
    D3DReleaseDevice(1);
    EXPECT_EQ(store.GetBlock(0).vertices, nullptr);
    EXPECT_EQ(store.GetBlock(0).indices, nullptr);

    // The next device (a display mode change, another level after it) draws the terrain's quads.
    ASSERT_EQ(Start(), 1);
    store.Reset();
    head = -1;
    store.Add(head, nullptr, 0, 0, quad);
    // The added quad is written while its block is locked, so the blocks are unlocked before
    // asking whether they can be drawn.
    store.UnlockAll();
    EXPECT_EQ(store.GetQuads(0), 1);
    EXPECT_TRUE(store.GetBlock(0).drawable);
    ASSERT_NE(store.GetBlock(0).vertices, nullptr);
    EXPECT_NE(store.GetBlock(0).vertices->GetBuffer(), 0u);
    EXPECT_NE(store.GetBlock(0).indices->GetBuffer(), 0u);
    store.Release();
}

TEST(GammaRamp, EntriesFollowTheGammaFormula)
{
    const platform::GfxGammaRamp ramp = ComputeGammaRamp(2.0f, 1.0f, 0.5f);
    // The exponent is one over the gamma, so gamma 2 takes a square root and gamma 0.5 squares;
    // the product is cut, not rounded: 32703.9 gives 32703.
    EXPECT_EQ(ramp.red[64], static_cast<uint16_t>(std::pow(64.0f / 255.0f, 0.5f) * 65280.0f));
    EXPECT_EQ(ramp.red[64], 32703);
    EXPECT_EQ(ramp.blue[128], static_cast<uint16_t>(std::pow(128.0f / 255.0f, 2.0f) * 65280.0f));
    EXPECT_EQ(ramp.blue[128], 16448);
    for (int32_t i = 0; i < 256; ++i)
        EXPECT_EQ(ramp.green[i], 256 * i) << i;
    // The ramp ends at 255 * 256 = 65280 and not at 65535, which keeps gamma 1 at exactly 256 per
    // step.
    EXPECT_EQ(ramp.red[255], 65280);
    EXPECT_EQ(ramp.red[0], 0);
}

TEST(ClearColor, ComponentsAreTruncatedIntoArgb)
{
    EXPECT_EQ(ClearColorWord(255.0f, 128.0f, 0.0f, 255.0f), 0xFFFF8000u);
    // Rounding would give 2, 3 and 4 with alpha 1; cutting gives 1, 2 and 3 with alpha 0.
    EXPECT_EQ(ClearColorWord(1.9f, 2.9f, 3.9f, 0.5f), 0x00010203u);
}

} // namespace
} // namespace graphicstest
