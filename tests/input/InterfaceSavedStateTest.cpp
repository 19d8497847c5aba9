#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "core/MathTables.h"
#include "graphics/camera/CCamera.h"
#include "graphics/camera/CProjection.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceSavedState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

constexpr uint32_t Bit(int32_t n)
{
    return 1u << n;
}

// Every flag the block carries.
constexpr uint32_t BlockFlags = Bit(4) | Bit(6) | Bit(7) | Bit(10) | Bit(11) | Bit(12) | Bit(14) | Bit(23) | Bit(24) |
                                Bit(26) | Bit(27);

// Fake views and worlds: every world but slot 3 answers that it exists, so that only the block's own check keeps
// slots outside 0 to 3 away; view 0 shows world 0, view 1 world 1, view 2 none.
bool g_joined = false;
std::vector<std::pair<int32_t, int32_t>> g_switches;

InterfaceBlockHooks FakeHooks()
{
    InterfaceBlockHooks hooks;
    hooks.viewWorldSlot = [](int32_t view) { return view < 2 ? view : -1; };
    hooks.worldExists = [](int32_t slot) { return slot != 3; };
    hooks.switchViewToWorld = [](int32_t view, int32_t slot) { g_switches.emplace_back(view, slot); };
    hooks.joinedRunningGame = [] { return g_joined; };
    return hooks;
}

void Word(Bytes& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t WordAt(const Bytes& bytes, size_t index)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + index * 4, 4);
    return value;
}

// A network-0 block with no cameras, the view slots given and a distinct value in each other field.
Bytes HandMadeBlock(int32_t slot0, int32_t slot1, int32_t slot2)
{
    Bytes bytes;
    for (uint32_t value : {0u, 1u, 0u, static_cast<uint32_t>(slot0), static_cast<uint32_t>(slot1),
                           static_cast<uint32_t>(slot2), Bit(4), Bit(6), Bit(7), Bit(12), 0u, Bit(11), 17u, 23u,
                           0xFF112233u, 0x80445566u, 0u, Bit(27), Bit(10), 12345u})
        Word(bytes, value);
    return bytes;
}

class InterfaceSavedState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMathTables();
        ResetInterfaceState();
        ResetProjection();
        CProjection::SetGameState(1);
        SetInterfaceBlockHooks(FakeHooks());
        g_joined = false;
        g_switches.clear();
    }

    void TearDown() override
    {
        SetInterfaceBlockHooks(InterfaceBlockHooks{});
        ResetInterfaceState();
        ResetProjection();
    }

    static void AddCamera(int32_t world, float x)
    {
        CCamera& c = *CProjection::GetCamera(CProjection::AddCamera());
        c.world = world;
        c.SetView(x, x + 2.0f, 14.0f, 1.25f, 0.75f, 1);
    }

    static Bytes Save(int32_t network, int32_t extra)
    {
        uint8_t* buffer = nullptr;
        int32_t size = 0;
        {
            CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::ModeWrite));
            EXPECT_EQ(SaveInterfaceBlock(archive, network, extra), 1);
            archive.Close();
        }
        Bytes bytes(buffer, buffer + size);
        delete[] buffer;
        return bytes;
    }

    // The load's result and whether the archive stayed good.
    static std::pair<int32_t, bool> Load(const Bytes& bytes, int32_t network, int32_t extra)
    {
        int32_t size = static_cast<int32_t>(bytes.size());
        auto* buffer = new uint8_t[bytes.size() + 1];
        if (!bytes.empty())
            std::memcpy(buffer, bytes.data(), bytes.size());
        std::pair<int32_t, bool> result;
        {
            CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::ModeRead));
            result.first = LoadInterfaceBlock(archive, network, extra);
            result.second = archive.IsGood();
        }
        delete[] buffer;
        return result;
    }
};

// Save, load into a fresh interface and save again give the same bytes, for both variants, with cameras on two
// worlds; the flags the block carries come back.
TEST_F(InterfaceSavedState, RoundTripKeepsBytesAndFlags)
{
    struct Case
    {
        int32_t network;
        uint32_t flags;
        size_t words; // without the cameras' records
    };
    const Case cases[] = {
        {0, InterfaceFlag::Initial | Bit(6) | Bit(11) | Bit(14) | Bit(23) | Bit(27), 20},
        {0, InterfaceFlag::Initial | Bit(4) | Bit(7) | Bit(10) | Bit(12) | Bit(24) | Bit(26), 20},
        {1, InterfaceFlag::Initial | Bit(4) | Bit(10) | Bit(11) | Bit(12) | Bit(14) | Bit(26) | Bit(27), 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "network " << c.network << " flags 0x" << std::hex << c.flags);
        SetUp();
        AddCamera(0, 10.0f);
        AddCamera(1, 20.0f);
        AddCamera(0, 30.0f);
        GetInterfaceState().flags = c.flags;
        InterfaceSavedValues& v = GetInterfaceSavedValues();
        v.topBorderPercent = 12;
        v.bottomBorderPercent = 15;
        v.topBorderColour = 0xFF000000u;
        v.bottomBorderColour = 0x7F102030u;
        v.objectivesBlinkStamp = 777;
        const Bytes first = Save(c.network, 0);
        const size_t cameras = c.network == 0 ? 3 : 2;
        ASSERT_EQ(first.size(), (c.words + cameras * 9) * 4);

        const float x = CProjection::GetCamera(2)->x;
        ResetInterfaceState();
        // The panel flags 6 and 7 (and flag 4 in a network game) stay the interface's own across a load.
        GetInterfaceState().flags |= c.flags & (Bit(4) | Bit(6) | Bit(7));
        CProjection::GetCamera(2)->SetView(50.0f, 50.0f, 14.0f, 1.25f, 0.75f, 1);
        EXPECT_EQ(Load(first, c.network, 0), std::make_pair(1, true));
        EXPECT_EQ(GetInterfaceState().flags & BlockFlags, c.flags & BlockFlags);
        EXPECT_FLOAT_EQ(CProjection::GetCamera(2)->x, x);
        EXPECT_EQ(v.topBorderPercent, 12);
        EXPECT_EQ(v.bottomBorderColour, 0x7F102030u);
        EXPECT_EQ(v.objectivesBlinkStamp, c.network == 0 ? 777u : 0u);
        if (c.network != 0)
            v.objectivesBlinkStamp = 777;
        EXPECT_EQ(Save(c.network, 0), first);
    }
}

// A hand-made block: each field lands in its flag or value, the border animation restarts, pending requests are
// dropped, and only view slots -1 to 3 naming a world that exists are switched to.
TEST_F(InterfaceSavedState, HandMadeBlockAppliesEachField)
{
    InterfaceState& s = GetInterfaceState();
    s.flags = InterfaceFlag::Initial | Bit(14) | Bit(24) | Bit(26);
    InterfaceSavedValues& v = GetInterfaceSavedValues();
    v.delayedPanels = 0;
    v.delayedInterface = 0;
    v.borderStart = 5;
    v.borderDelay = 6;
    v.borderDuration = 7;
    ASSERT_EQ(Load(HandMadeBlock(2, 3, 7), 0, 0), std::make_pair(1, true));

    EXPECT_EQ(s.flags, InterfaceFlag::Initial | Bit(23) | Bit(4) | Bit(12) | Bit(11) | Bit(27) | Bit(10));
    EXPECT_EQ(v.topBorderPercent, 17);
    EXPECT_EQ(v.bottomBorderPercent, 23);
    EXPECT_EQ(v.topBorderColour, 0xFF112233u);
    EXPECT_EQ(v.bottomBorderColour, 0x80445566u);
    EXPECT_EQ(v.objectivesBlinkStamp, 12345u);
    EXPECT_FALSE(v.delayedPanels.has_value());
    EXPECT_FALSE(v.delayedInterface.has_value());
    EXPECT_EQ(v.borderStart + v.borderDelay + v.borderDuration, 0);

    const std::pair<std::vector<int32_t>, std::vector<std::pair<int32_t, int32_t>>> slotCases[] = {
        {{2, 3, 7}, {{0, 2}}},         // world 3 is gone, 7 is no slot
        {{-1, 0, 1}, {{1, 0}, {2, 1}}},
        {{4, -2, 0x7FFFFFFF}, {}},
    };
    for (const auto& [slots, switches] : slotCases)
    {
        g_switches.clear();
        EXPECT_EQ(Load(HandMadeBlock(slots[0], slots[1], slots[2]), 0, 0).first, 1);
        EXPECT_EQ(g_switches, switches) << slots[0] << " " << slots[1] << " " << slots[2];
    }
}

// A block that ends anywhere early, or holds damaged cameras, fails through the archive and changes nothing.
TEST_F(InterfaceSavedState, DamagedBlockFailsWithoutApplyingAnything)
{
    const Bytes whole = HandMadeBlock(1, 0, -1);
    Bytes hugeCount = whole;
    hugeCount[8] = 0xFF;
    hugeCount[11] = 0x7F;
    Bytes cameraNaN(whole.begin(), whole.begin() + 8);
    for (uint32_t value : {1u, 0u, 0u, 0u, 0x7FC00000u, 0u, 0u, 0u, 0u, 0u}) // one camera, its x not a number
        Word(cameraNaN, value);
    cameraNaN.insert(cameraNaN.end(), whole.begin() + 12, whole.end());
    struct Case
    {
        const char* name;
        Bytes bytes;
        int32_t network;
    };
    std::vector<Case> cases = {
        {"empty", {}, 0},
        {"one word", Bytes(whole.begin(), whole.begin() + 4), 0},
        {"no camera count", Bytes(whole.begin(), whole.begin() + 8), 0},
        {"view slots cut", Bytes(whole.begin(), whole.begin() + 18), 0},
        {"tail cut", Bytes(whole.begin(), whole.begin() + 40), 0},
        {"no blink stamp", Bytes(whole.begin(), whole.end() - 4), 0},
        {"camera count beyond the data", hugeCount, 0},
        {"camera not a number", cameraNaN, 0},
        {"network block cut", Bytes(whole.begin(), whole.begin() + 60), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetInterfaceState();
        g_switches.clear();
        GetInterfaceState().flags = InterfaceFlag::Initial | Bit(14);
        GetInterfaceSavedValues().topBorderPercent = 9;
        GetInterfaceSavedValues().borderDuration = 4;
        EXPECT_EQ(Load(c.bytes, c.network, 0), std::make_pair(0, false));
        EXPECT_EQ(GetInterfaceState().flags, InterfaceFlag::Initial | Bit(14));
        EXPECT_EQ(GetInterfaceSavedValues().topBorderPercent, 9);
        EXPECT_EQ(GetInterfaceSavedValues().borderDuration, 4);
        EXPECT_TRUE(g_switches.empty());
    }
}

// A block cut after its cameras leaves the cameras as they were, in both variants; the whole block moves them.
TEST_F(InterfaceSavedState, BlockCutAfterTheCamerasLeavesThemAlone)
{
    AddCamera(0, 10.0f);
    AddCamera(1, 20.0f);
    for (int32_t network : {0, 1})
    {
        SCOPED_TRACE(network);
        const Bytes whole = Save(network, 1);
        const Bytes cut(whole.begin(), whole.end() - 8);
        for (int32_t i = 0; i < 2; ++i)
            CProjection::GetCamera(i)->SetView(40.0f, 41.0f, 12.0f, 0.5f, 0.75f, 1);
        EXPECT_EQ(Load(cut, network, 1), std::make_pair(0, false));
        for (int32_t i = 0; i < 2; ++i)
        {
            EXPECT_FLOAT_EQ(CProjection::GetCamera(i)->x, 40.0f);
            EXPECT_FLOAT_EQ(CProjection::GetCamera(i)->distance, 12.0f);
        }
        EXPECT_EQ(Load(whole, network, 1), std::make_pair(1, true));
        // Network blocks carry the cameras of the one world named.
        EXPECT_FLOAT_EQ(CProjection::GetCamera(0)->x, network == 0 ? 10.0f : 40.0f);
        EXPECT_FLOAT_EQ(CProjection::GetCamera(1)->x, 20.0f);
        EXPECT_FLOAT_EQ(CProjection::GetCamera(1)->distance, 14.0f);
    }
}

// The network variant: field 4 is not applied, the panels to restore follow the panels shown, and a player who
// joined the running game takes the hidden, cursor, border and talk fields as 0.
TEST_F(InterfaceSavedState, NetworkBlockAndJoinedPlayer)
{
    Bytes block;
    for (uint32_t value : {1u, 1u, 0u, 0u, Bit(6), Bit(7), Bit(12), Bit(14), Bit(11), 40u, 60u, 1u, 2u, Bit(26),
                           Bit(27), 0u})
        Word(block, value);
    for (bool joined : {false, true})
    {
        SCOPED_TRACE(joined ? "joined" : "from the start");
        ResetInterfaceState();
        g_joined = joined;
        GetInterfaceState().flags = InterfaceFlag::Initial | Bit(4) | Bit(23);
        GetInterfaceSavedValues().objectivesBlinkStamp = 3;
        ASSERT_EQ(Load(block, 1, 0), std::make_pair(1, true));
        const uint32_t carried = joined ? 0u : Bit(12) | Bit(14) | Bit(11) | Bit(26) | Bit(27);
        EXPECT_EQ(GetInterfaceState().flags, InterfaceFlag::Initial | Bit(4) | Bit(10) | carried);
        EXPECT_EQ(GetInterfaceSavedValues().topBorderPercent, joined ? 0 : 40);
        EXPECT_EQ(GetInterfaceSavedValues().bottomBorderColour, joined ? 0u : 2u);
        EXPECT_EQ(GetInterfaceSavedValues().objectivesBlinkStamp, 3u);
    }
}

// Pending delayed requests are saved in place of their flags; the views' world slots follow the views.
TEST_F(InterfaceSavedState, SaveWritesPendingRequestsAndViewSlots)
{
    GetInterfaceState().flags = InterfaceFlag::Initial | Bit(4) | Bit(12);
    GetInterfaceSavedValues().delayedPanels = 0;
    GetInterfaceSavedValues().delayedInterface = 1;
    const Bytes bytes = Save(0, 0);
    ASSERT_EQ(bytes.size(), 80u);
    EXPECT_EQ(WordAt(bytes, 3), 0u);
    EXPECT_EQ(WordAt(bytes, 4), 1u);
    EXPECT_EQ(WordAt(bytes, 5), 0xFFFFFFFFu);
    EXPECT_EQ(WordAt(bytes, 6), 0u);
    EXPECT_EQ(WordAt(bytes, 9), 1u);
}

} // namespace
