// The weather's strikes as missiles, its type lists from the database, and the snow cover it lays on objects.
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/NetTraceLog.h"
#include "core/TraceLog.h"
#include "objects/C411.h"
#include "objects/CMapObject.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceCapture.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Special-update links 3 and 4 name the first records of the lightning (11 bolts, beams of 3 ticks) and meteor (5,
// dropped, speed 64) categories.
std::string StrikeTypes()
{
    std::string text = "category type 5\n"
                       "record \"__SPECIAL_UPDATES_FIRST__\" size 2 @0 0 @1 -1\n"
                       "record \"Link1\" size 2 @0 0 @1 -1\n"
                       "record \"Link2\" size 2 @0 0 @1 -1\n"
                       "record \"LightningLink\" size 2 @0 0 @1 0x10000\n"
                       "record \"MeteorLink\" size 2 @0 0 @1 0x20000\n"
                       "category type 5\n";
    for (int i = 0; i < 11; ++i)
        text += "record \"Bolt" + std::to_string(i) + "\" size 36 @0 0x10411 @1 \"M1\" @33 7 @35 3\n";
    text += "category type 5\n";
    for (int i = 0; i < 5; ++i)
        text += "record \"Meteor" + std::to_string(i) + "\" size 36 @0 0x10411 @1 \"M1\" @33 5 @34 64\n";
    text += "category type 5\nrecord \"Stone\" size 94 @0 0x11 @1 \"M1\" @23 10\n";
    return text;
}

CShort3 At(int32_t x, int32_t y, int32_t z)
{
    CShort3 position;
    position.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z));
    return position;
}

} // namespace

// A 64 x 64 world at (0, 0) on the strike types, with network trace log 5 written offline and captured.
class WeatherStrikes : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(StrikeTypes());
        m_world = AddWorld(0);
        m_owner = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        OpenTraceLog(m_folder.Path().c_str());
        SetNetTraceSwitch(5, 1);
        SetNetTraceOffline(1);
    }
    void TearDown() override
    {
        SetNetTraceOffline(0);
        SetNetTraceSwitch(5, 0);
        ResetNetTraceFiles();
        CloseTraceLog();
        for (CMapObject* object : m_made)
        {
            object->UnregisterNet(0);
            object->Release();
        }
        for (CMissile* missile : Missiles())
            missile->UnregisterNet(0);
        ObjectFixture::TearDown();
    }

    CWorldWeather& W() { return m_world->m_weather; }
    void Steps(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            W().Step(0);
    }
    // The missiles on the map, in grid order.
    static std::vector<CMissile*> Missiles()
    {
        std::vector<CMissile*> missiles;
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false, [&](CGeneric* object) {
            if (auto* missile = dynamic_cast<CMissile*>(object))
                missiles.push_back(missile);
        });
        return missiles;
    }
    // A stone standing on a cell, which cell look-ups find.
    CMapObject* PlaceStone(int32_t x, int32_t y, int32_t level = 0)
    {
        auto* stone = new CMapObject();
        EXPECT_EQ(stone->InitFromType(FindRecordByName("Stone")), 1);
        stone->CreatePos(x, y, level, 0, 0, 0);
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        word = WithCellOccupancy(word, level, 2);
        m_made.push_back(stone);
        return stone;
    }

    CW* m_world = nullptr;
    CPlayer* m_owner = nullptr;
    std::vector<CMapObject*> m_made;
    testsupport::TempDir m_folder;
    testsupport::TraceCapture m_trace;
};

TEST_F(WeatherStrikes, AnAreaStrikesTheHighestGroundNearbyWithABoltOfItsList)
{
    EXPECT_EQ(W().GetLightningType(), 0x10000);
    EXPECT_EQ(W().GetLightningTypeCount(), 11);
    EXPECT_EQ(W().GetMeteorTypeCount(), 5);
    // A radius of 1 strikes the centre; the search square (half-size 4 to 8) finds the one high cell.
    CellLayers().height[CellIndex(33, 28)] = 2900; // above the empty map's 2048
    W().StartLightningArea(30, 30, 1, 1, 1000, 1, 10, 10, -1, m_owner);
    Steps(20);
    const std::vector<CMissile*> missiles = Missiles();
    ASSERT_EQ(missiles.size(), 1u);
    CMissile& bolt = *missiles[0];
    const CShort3 point = At(33 * 256 + 128, 28 * 256 + 128, 2900);
    EXPECT_EQ(bolt.GetTypeId() >> 16, 1);
    EXPECT_EQ(bolt.GetPosition(), point);
    EXPECT_EQ(bolt.GetTargetPoint(), point);
    EXPECT_EQ(bolt.GetTargetObject(), nullptr);
    EXPECT_EQ(bolt.GetPlayerMask(), 0xFFFF);
    EXPECT_EQ(bolt.GetRange(), 16);
    EXPECT_EQ(bolt.GetShooter(), m_owner);
    EXPECT_EQ(bolt.GetTicksLeft(), 3); // a beam lives its beam ticks
    const std::vector<std::string> lines = m_trace.Channel(5);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(StrFormat("CMissile::Create: type=0x%X, tick=0\n", bolt.GetTypeId()).c_str()));
    EXPECT_EQ(lines[1].rfind(StrFormat("CMissile::Init: ID=0x%X, shooterPos=(", bolt.GetTypeId()).c_str(), 0), 0u);
    EXPECT_NE(lines[1].find("netnum=-1, tick=0"), std::string::npos);
    EXPECT_EQ(lines[2], "CMissile::SetTarget: ptPoint=(0x2180, 0x1c80, 0xb54), tick=0\n");
}

TEST_F(WeatherStrikes, ABoltAimsAtWhatStandsOnItsCellAndAMeteorFallsFromAbove)
{
    CMapObject* stone = PlaceStone(40, 40);
    m_world->Lighting(40, 40, 5, m_owner);
    std::vector<CMissile*> missiles = Missiles();
    ASSERT_EQ(missiles.size(), 1u);
    EXPECT_EQ(missiles[0]->GetTypeId(), 0x10005); // level 5 of 11 types
    EXPECT_EQ(missiles[0]->GetTargetObject(), stone);
    EXPECT_EQ(missiles[0]->GetTargetPoint(), stone->GetPosition());
    ASSERT_EQ(m_trace.Channel(5).size(), 4u);
    EXPECT_EQ(m_trace.Channel(5)[2].rfind("CMissile::SetTarget: pStorLoc=(0x2880, 0x2880, 0x0), targNetNum=-1", 0), 0u);
    missiles[0]->UnregisterNet(0);

    // The target stands on the ground or the water above it; the meteor starts 4096 higher.
    CellLayers().height[CellIndex(20, 20)] = 200;
    CellLayers().water[CellIndex(20, 20)] = 0x2000 | 300;
    m_world->Meteor(20, 20, 10, nullptr);
    missiles = Missiles();
    ASSERT_EQ(missiles.size(), 1u);
    EXPECT_EQ(missiles[0]->GetTypeId(), 0x20004);
    EXPECT_EQ(missiles[0]->GetPosition(), At(20 * 256 + 128, 20 * 256 + 128, 4396));
    EXPECT_EQ(missiles[0]->GetTargetPoint(), At(20 * 256 + 128, 20 * 256 + 128, 300));
    EXPECT_EQ(missiles[0]->GetRange(), 4096);
    EXPECT_EQ(missiles[0]->GetShooter(), nullptr);
    EXPECT_EQ(missiles[0]->GetTicksLeft(), (4096 * 256 + 4096 * 256 / 3) / 64);
}

TEST_F(WeatherStrikes, AnAreasOwnTypePicksFromItsCategoryAndTheListsReturnAfterALoad)
{
    W().StartMeteorRain(30, 30, 4, 1, 1000, 1, 10, 10, FindRecordByName("Bolt0"), 0, 64, nullptr);
    W().StartLightningArea(30, 30, 4, 1, 1000, 1, 10, 10, FindRecordByName("Meteor0"), nullptr);
    Steps(60);
    int32_t bolts = 0;
    int32_t meteors = 0;
    for (CMissile* missile : Missiles())
        ++((missile->GetTypeId() >> 16) == 1 ? bolts : meteors);
    EXPECT_GT(bolts, 0);
    EXPECT_GT(meteors, 0);

    // A weather made without a database has no lists; loading takes them from the database again.
    CWorldWeather saved;
    saved.StartStorm(30, 30, 4, 1, 1000, 1, 10, 10, 10, -1, nullptr);
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeWrite));
        EXPECT_EQ(saved.Save(archive), 1);
    }
    CParamDatabase::Instance().Empty();
    CWorldWeather back;
    EXPECT_EQ(back.GetLightningTypeCount(), 0);
    partest::LoadText(StrikeTypes());
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeRead));
        EXPECT_EQ(back.Load(archive), 1);
    }
    delete[] block;
    EXPECT_EQ(back.GetEffectCount(), 2);
    EXPECT_EQ(back.GetLightningType(), 0x10000);
    EXPECT_EQ(back.GetLightningTypeCount(), 11);
    EXPECT_EQ(back.GetMeteorType(), 0x20000);
    EXPECT_EQ(back.GetMeteorTypeCount(), 5);
}

TEST_F(WeatherStrikes, SnowCoversObjectsOnTheGroundAndMeltsWhereItIsThin)
{
    CMapObject* covered = PlaceStone(21, 21);
    CMapObject* below = PlaceStone(22, 21, 1);
    CMapObject* melting = PlaceStone(41, 41);
    melting->SetSnowCover(10);
    // Heavy snow over the first block, thin snow over the other.
    CellLayers().cloudDensity[BlockIndex(5, 5)] = 220;
    CellLayers().cloudDensity[BlockIndex(10, 10)] = 40;
    EXPECT_TRUE(W().SnowCoverPass());
    EXPECT_EQ(covered->GetSnowCover(), 4);
    EXPECT_EQ(below->GetSnowCover(), 0);
    EXPECT_EQ(melting->GetSnowCover(), 7);
    for (int32_t i = 0; i < 60; ++i)
        W().SnowCoverPass();
    EXPECT_EQ(covered->GetSnowCover(), 220); // never above the snow
    EXPECT_EQ(melting->GetSnowCover(), 0);
    CellLayers().cloudDensity[BlockIndex(5, 5)] = 0;
    for (int32_t i = 0; i < 72; ++i)
        W().SnowCoverPass();
    EXPECT_EQ(covered->GetSnowCover(), 4);
    EXPECT_TRUE(W().SnowCoverPass()); // still had more than 3
    EXPECT_EQ(covered->GetSnowCover(), 1);
    EXPECT_FALSE(W().SnowCoverPass());
    EXPECT_EQ(covered->GetSnowCover(), 0);

    // The tick runs the pass every 60 ticks while snow falls: the cloud paints on its 60th tick, the pass follows.
    W().StartSnow(22, 22, 8, 1, 1000, 1, 10);
    Steps(60);
    EXPECT_EQ(covered->GetSnowCover(), 0);
    Steps(1);
    EXPECT_EQ(covered->GetSnowCover(), 255 / 50);
    EXPECT_EQ(W().GetSnowCoverFlag(), 1);
}
