#include "core/CHashStream.h"
#include "core/CMemoryStream.h"
#include "objects/CActive.h"
#include "objects/CMapObject.h"
#include "objects/CMoveable.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/StubCallLog.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{

constexpr const char* kSignTypes = R"(
category type 5
record "Signed" size 94 @0 0x11 @1 "M1" @23 10 @32 7
record "Silent" size 94 @0 0x11 @1 "M1" @23 10 @32 -1
record "Guard" size 94 @0 0x111 @1 "M1" @23 10 @32 9
record "Hero" size 181 @0 0x4300111 @1 "M1" @23 10 @32 9 @109 "Anim"
record "Anim" size 1
)";

// A map object with an owner of its own choosing.
class SignOwned : public CMapObject
{
public:
    CPlayer* GetPlayer() override { return m_owner; }
    int32_t GetColourValue() override { return 5; }
    int32_t UsesSpecialMapSymbol() override { return m_special ? 1 : 0; }
    CPlayer* m_owner = nullptr;
    bool m_special = false;
};

} // namespace

class MapSigns : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kSignTypes);
        m_world = AddWorld(0);
        MiniMapSetWorld(m_world);
    }
    void TearDown() override
    {
        MiniMapRelease();
        ObjectFixture::TearDown();
    }

    template <class T = SignOwned>
    T* Make(const char* name)
    {
        auto* object = new T();
        EXPECT_EQ(object->InitFromType(FindRecordByName(name)), 1);
        return object;
    }

    const SMapSign* Sign(int32_t id) const
    {
        for (const SMapSign& sign : m_world->m_aMapSigns)
        {
            if (sign.id == id)
                return &sign;
        }
        return nullptr;
    }

    CW* m_world = nullptr;
};

TEST_F(MapSigns, ObjectsKeepTheirOwnSign)
{
    SignOwned* post = Make("Signed");
    EXPECT_EQ(post->GetMapSign(), -1);
    m_world->m_nNextSignId = 4;
    post->UpdateMapSign(3, 4, 0, 1);
    ASSERT_EQ(post->GetMapSign(), 4);
    EXPECT_EQ(*Sign(4), (SMapSign{3, 4, 0, 7, -1, 4, 1}));
    post->UpdateMapSign(5, 6, 1, 1);
    EXPECT_EQ(m_world->m_aMapSigns.GetSize(), 1);
    EXPECT_EQ(*Sign(4), (SMapSign{5, 6, 1, 7, -1, 4, 1}));
    post->UpdateMapSign(5, 6, 1, 0);
    EXPECT_EQ(post->GetMapSign(), -1);
    EXPECT_EQ(m_world->m_aMapSigns.GetSize(), 0);

    // No sign kind, or the level editor: no sign.
    SignOwned* silent = Make("Silent");
    silent->UpdateMapSign(3, 4, 0, 1);
    EXPECT_EQ(silent->GetMapSign(), -1);
    g_nGameState = GameStateEditor;
    post->UpdateMapSign(3, 4, 0, 1);
    EXPECT_EQ(post->GetMapSign(), -1);
    g_nGameState = GameStateSingle;

    // A footprint object shows it at its own cell only.
    post->SetSingleCell(0);
    post->SetPositionRaw(CShort3(10 * 256 + 128, 12 * 256 + 128, 0));
    post->UpdateMapSign(11, 12, 0, 1);
    EXPECT_EQ(post->GetMapSign(), -1);
    post->UpdateMapSign(10, 12, 0, 1);
    EXPECT_EQ(post->GetMapSign(), 5);

    // Marked units and player characters take style 2; a character of the local player shows sign 15.
    auto* guard = Make<CActive>("Guard");
    guard->m_bMarkFlags = 1;
    guard->UpdateMapSign(1, 1, 0, 1);
    EXPECT_EQ(Sign(guard->GetMapSign())->origin, 2);
    auto* hero = Make<CRPGUnit>("Hero");
    hero->SetPlayerCharacter(1);
    hero->UpdateMapSign(2, 2, 0, 1);
    EXPECT_EQ(Sign(hero->GetMapSign())->origin, 2);
    EXPECT_EQ(Sign(hero->GetMapSign())->kind, 9);

    // RemoveMapSign acts for the minimap player's mask only.
    EXPECT_EQ(silent->RemoveMapSign(0), -1);
    EXPECT_EQ(post->RemoveMapSign(0x0004), 0);
    EXPECT_EQ(post->GetMapSign(), 5);
    EXPECT_EQ(post->RemoveMapSign(0), 0);
    EXPECT_EQ(post->GetMapSign(), -1);
    EXPECT_EQ(Sign(5), nullptr);
    for (CGeneric* object : std::initializer_list<CGeneric*>{post, silent, guard, hero})
        object->Release();
}

TEST_F(MapSigns, SymbolsAreDrawnForWhatTheMinimapShows)
{
    testsupport::StubCallLog log;
    CPlayer* owner = AddPlayer(2, 0, 0);
    SignOwned* post = Make("Signed");
    post->m_owner = owner;
    post->SetPlayerMask(0x0002);
    // The minimap's player does not see it.
    post->UpdateMapVisibility(3, 10, 10, 0, 1);
    EXPECT_TRUE(log.Matching("MiniMapDrawObject").empty());

    MiniMapSetPlayer(AddPlayer(1, 0, 0)->GetGamePlayer());
    // The player's own mask and the owners shown come with a full redraw: here a viewer that sees every block, and
    // every owner's objects.
    MiniMapSetViewerMask(0);
    MiniMapSetShownMask(0xFFFF);
    post->UpdateMapVisibility(3, 10, 10, 0, 1);
    EXPECT_EQ(log.Matching("MiniMapDrawObject"), std::vector<std::string>{"MiniMapDrawObject 3 4 5 10 10 0 1"});
    EXPECT_NE(post->GetMapSign(), -1);

    // A block hidden from its viewer, an owner not shown, or a cell outside the minimap: nothing drawn.
    log.Clear();
    MiniMapSetViewerMask(0x0002);
    CellLayers().hiddenMask[0][BlockIndex(2, 2)] = 0x0002;
    post->UpdateMapVisibility(3, 10, 10, 0, 1);
    MiniMapSetViewerMask(0);
    MiniMapSetShownMask(0x0001);
    post->UpdateMapVisibility(3, 20, 20, 0, 1);
    MiniMapSetShownMask(0xFFFF);
    post->UpdateMapVisibility(3, 100, 10, 0, 1);
    EXPECT_TRUE(log.Matching("MiniMapDrawObject").empty());

    // A shown sign goes even in a hidden block; the special symbol replaces the kind.
    MiniMapSetViewerMask(0x0002);
    post->m_special = true;
    post->UpdateMapVisibility(3, 10, 10, 0, 0);
    EXPECT_EQ(log.Matching("MiniMapDrawObject"), std::vector<std::string>{"MiniMapDrawObject 144 4 5 10 10 0 0"});
    EXPECT_EQ(post->GetMapSign(), -1);
    EXPECT_EQ(m_world->m_aMapSigns.GetSize(), 0);

    // Without owner: mask 0 and colour 16, shown whatever the shown mask.
    log.Clear();
    MiniMapSetViewerMask(0);
    MiniMapSetShownMask(0);
    post->m_owner = nullptr;
    post->m_special = false;
    post->UpdateMapVisibility(3, 10, 10, 0, 1);
    EXPECT_EQ(log.Matching("MiniMapDrawObject"), std::vector<std::string>{"MiniMapDrawObject 3 0 16 10 10 0 1"});
    post->Release();
}

TEST_F(MapSigns, WorldSignListKeepsItsOrder)
{
    EXPECT_EQ(m_world->AddMapSign(1, 2, 0, 3, 50, 0), 0);
    EXPECT_EQ(m_world->AddMapSign(4, 5, 0, 3, -1, 0), 1);
    EXPECT_EQ(m_world->AddMapSign(1, 2, 0, 6, 50, 0), 2);
    m_world->MoveMapSign(9, 7, 7, 7);
    m_world->RemoveMapSignById(9);
    m_world->RemoveMapSign(1, 2, 0, 1);
    EXPECT_EQ(m_world->m_aMapSigns.GetSize(), 3);
    // The first match goes; the others keep their order.
    m_world->RemoveMapSign(1, 2, 0, 0);
    ASSERT_EQ(m_world->m_aMapSigns.GetSize(), 2);
    EXPECT_EQ(m_world->m_aMapSigns[0].id, 1);
    EXPECT_EQ(m_world->m_aMapSigns[1].id, 2);
    m_world->m_nNextSignId = INT32_MAX;
    EXPECT_EQ(m_world->AddMapSign(0, 0, 0, 0, 0, 0), INT32_MAX);
    EXPECT_EQ(m_world->m_nNextSignId, INT32_MIN);
}

TEST_F(MapSigns, StateHashLeavesOutTheSignsOfTheMinimap)
{
    // Each peer signs what its own side sees: the signs, their counter and an object's sign id stay in a saved game
    // and out of the hashed bytes.
    const auto written = [this](bool hashing)
    {
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            CMemoryStream stream(&block, &size, CStream::ModeWrite);
            std::optional<CStateHashScope> scope;
            if (hashing)
                scope.emplace();
            m_world->SaveMapSigns(stream);
        }
        std::vector<uint8_t> bytes(block, block + size);
        delete[] block;
        return bytes;
    };
    auto* guard = Make<CActive>("Guard");
    const auto hashed = [guard]
    {
        const CStateHashScope scope;
        return SaveObject(guard);
    };
    const std::vector<uint8_t> worldHashed = written(true);
    const std::vector<uint8_t> worldSaved = written(false);
    const std::vector<uint8_t> objectHashed = hashed();
    const std::vector<uint8_t> objectSaved = SaveObject(guard);
    m_world->AddMapSign(1, 2, 0, 3, 50, 4);
    guard->UpdateMapSign(1, 1, 0, 1);
    ASSERT_NE(guard->GetMapSign(), -1);
    EXPECT_EQ(written(true), worldHashed);
    EXPECT_NE(written(false), worldSaved);
    EXPECT_EQ(hashed(), objectHashed);
    EXPECT_NE(SaveObject(guard), objectSaved);
    // The saved form: count, growth step, the two signs of seven words, the counter.
    EXPECT_EQ(written(false).size(), 4u * (2 + 2 * 7 + 1));
    guard->Release();
}
