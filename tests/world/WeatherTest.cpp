#include "app/state/GameFlowValues.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/DeterministicMath.h"
#include "core/GameRandom.h"
#include "objects/CircleTables.h"
#include "players/CGamePlayer.h"
#include "platform/Environment.h"
#include "players/CPlayer.h"
#include "tests/world/WorldFixture.h"

#include "tests/support/TraceLogCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Effect = CWeatherEffect;

// The bytes a weather object writes into an object archive, and a load from such bytes (the archive's state).
std::vector<uint8_t> SaveWeather(CWorldWeather& weather)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CObjectArchive archive;
        archive.Attach(new CMemoryStream(&block, &size, CStream::ModeWrite));
        weather.Save(archive);
        EXPECT_TRUE(archive.IsGood());
        archive.Close();
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

int32_t LoadWeather(CWorldWeather& weather, const std::vector<uint8_t>& bytes)
{
    auto* block = new uint8_t[bytes.size() + 1];
    std::memcpy(block, bytes.data(), bytes.size());
    int32_t size = static_cast<int32_t>(bytes.size());
    int32_t state = 0;
    {
        CObjectArchive archive;
        archive.Attach(new CMemoryStream(&block, &size, CStream::ModeRead));
        weather.Load(archive);
        state = archive.GetState();
        archive.Close();
    }
    delete[] block;
    return state;
}

// The fixture's world (64 x 64 cells at (64, 0)) with random stream traces written offline and captured and fresh
// seeds. The database is empty: strikes draw but make no missile.
class Weather : public WorldFixture
{
protected:
    Weather()
    {
        s_draws.clear();
        SetRandomTraceHook(&Draw);
        ResetGameSeeds();
    }
    ~Weather() override
    {
        SetRandomTraceHook(nullptr);
    }

    CWorldWeather& W() { return world->m_weather; }
    static uint8_t Map(int32_t bx, int32_t by) { return CellLayers().cloudDensity[BlockIndex(bx, by)]; }
    void Steps(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            W().Step(0);
    }
    // The tags drawn from random stream 2.
    static std::vector<int32_t> Tags()
    {
        std::vector<int32_t> tags;
        for (const SDraw& draw : s_draws)
        {
            if (draw.stream == 2)
                tags.push_back(draw.tag);
        }
        return tags;
    }
    struct SDraw
    {
        int32_t stream, tag, result;
        friend bool operator==(const SDraw&, const SDraw&) = default;
    };
    static void Draw(int stream, int32_t tag, int32_t result) { s_draws.push_back(SDraw{stream, tag, result}); }
    static inline std::vector<SDraw> s_draws;
};

TEST_F(Weather, CloudsAreClampedToBlocksAndAStormSharesOneIdAndFadesTogether)
{
    W().StartRain(100, 40, 2, 0, 0, 0, 0);
    W().StartSnow(100, 40, 130, 5, 6, 7, 12);
    ASSERT_EQ(W().GetEffectCount(), 2);
    EXPECT_EQ(W().GetEffect(0).radius, 1);
    EXPECT_EQ(W().GetEffect(0).x, 25);
    EXPECT_EQ(W().GetEffect(0).fadeIn, 1);
    EXPECT_EQ(W().GetEffect(0).intensity, 25);
    EXPECT_EQ(W().GetEffect(1).radius, 31);
    EXPECT_EQ(W().GetEffect(1).kind, Effect::Snow);
    EXPECT_EQ(W().GetEffect(1).intensity, 255);
    EXPECT_EQ(W().GetEffect(1).end, 18);
    EXPECT_EQ(W().HasRain(), 1);
    EXPECT_EQ(W().HasSnow(), 1);

    CWorldWeather storm;
    EXPECT_EQ(storm.StartStorm(80, 20, 12, 10, 100, 10, 5, 5, 5, -1, nullptr), 1);
    ASSERT_EQ(storm.GetEffectCount(), 2);
    EXPECT_EQ(storm.GetEffect(0).id, storm.GetEffect(1).id);
    EXPECT_EQ(storm.GetEffect(1).kind, Effect::LightningArea);
    storm.RemoveCloud(80, 20);
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(storm.GetEffect(i).age, 110) << i;
        EXPECT_EQ(storm.GetEffect(i).nextUpdateAge, 111) << i;
    }
    // Inside the fade-out the age jumps half-way to the end.
    storm.RemoveCloud(80, 20);
    EXPECT_EQ(storm.GetEffect(0).age, 115);
}

TEST_F(Weather, AWindDriftMovesACloudOneBlockAndKeepsTheRest)
{
    W().StartRain(120, 40, 8, 1, 1000, 1, 5);
    world->m_vWind.x = -8; // -2 per tick, -80 by the first update
    Steps(39);
    EXPECT_EQ(W().GetEffect(0).x, 30);
    Steps(1);
    EXPECT_EQ(W().GetEffect(0).x, 29);
    EXPECT_EQ(W().GetEffect(0).driftX, 1024 - 80);
    EXPECT_EQ(Map(29, 10), 127);
    EXPECT_EQ(Map(30, 10), 127 * 75 / 100); // the rim
    EXPECT_EQ(Map(31, 10), 127 * 50 / 100); // beyond it
}

// A load repaints the map from the clouds as their last updates left them: between two updates, with wind drift
// gathered and the strength grown since, the rebuild changes no record and paints what the game had painted.
TEST_F(Weather, ARebuildRepaintsTheMapAndChangesNoCloud)
{
    W().StartRain(120, 40, 8, 30, 1000, 1, 5);
    world->m_vWind.x = -8;
    Steps(45); // one update at 40, the next due at 80
    const auto record = [this]
    {
        const Effect& e = W().GetEffect(0);
        return std::vector<int32_t>{e.x, e.y, e.driftX, e.driftY, e.strength, e.phase, e.lastUpdateAge, e.nextUpdateAge};
    };
    const std::vector<int32_t> before = record();
    const uint8_t centre = Map(30, 10);
    ASSERT_GT(centre, 0);
    W().Rebuild();
    EXPECT_EQ(record(), before);
    EXPECT_EQ(Map(30, 10), centre);
    EXPECT_EQ(Map(45, 10), 0);
}

TEST_F(Weather, OverlappingCloudsRepaintAdditivelyAndOnceMoreAfterTheyPart)
{
    W().StartRain(100, 40, 8, 1, 1000, 1, 2);
    W().StartRain(100, 40, 8, 1, 1, 1, 2);
    EXPECT_EQ(W().IsOverlapping(), 1);
    Steps(40); // the short one ends at its first update; the other paints its disc
    EXPECT_EQ(W().GetEffectCount(), 1);
    EXPECT_EQ(W().IsOverlapping(), 0);
    EXPECT_EQ(Map(25, 10), 51);
    // The repaint after the parting comes when the timer runs out.
    Steps(1);
    EXPECT_EQ(Map(25, 10), 51);

    // Snow alone repaints every 60 ticks.
    CWorldWeather snow;
    snow.SetWorld(world.get());
    snow.StartSnow(100, 40, 8, 1, 1000, 1, 2);
    snow.StartSnow(100, 40, 8, 1, 1000, 1, 2);
    for (int32_t i = 0; i < 60; ++i)
        snow.Step(0);
    EXPECT_EQ(Map(25, 10), 51); // set by each cloud's own update
    snow.Step(0);
    EXPECT_EQ(Map(25, 10), 102); // the repaint adds both
}

TEST_F(Weather, AMeteorRainDrawsAMissingHeadingAndElevation)
{
    W().StartMeteorRain(100, 30, 10, 1, 1, 1, 5, 5, -1, -1, -1, nullptr);
    EXPECT_EQ(Tags(), (std::vector<int32_t>{741, 750}));
    EXPECT_GE(W().GetEffect(0).elevation, 48);
    EXPECT_LE(W().GetEffect(0).elevation, 64);
    s_draws.clear();
    W().StartMeteorRain(100, 30, 10, 1, 1, 1, 5, 5, -1, 300, 20, nullptr);
    EXPECT_TRUE(Tags().empty());
    EXPECT_EQ(W().GetEffect(1).heading, 300 & 0xFF);
    EXPECT_EQ(W().GetEffect(1).elevation, 48);
}

TEST_F(Weather, HostileAreasAreFadedAndTestedByFriendship)
{
    CGamePlayer ownGame;
    ownGame.m_iff = 0x1;
    ownGame.m_alliance = 0x3;
    CGamePlayer allyGame;
    allyGame.m_iff = 0x2;
    allyGame.m_alliance = 0x3;
    CPlayer own;
    own.SetGamePlayer(&ownGame);
    CPlayer ally;
    ally.SetGamePlayer(&allyGame);

    CWorldWeather weather;
    weather.StartLightningArea(100, 30, 10, 1, 100, 1, 5, 5, -1, &own);        // friendly to the ally
    weather.StartMeteorRain(100, 30, 10, 1, 100, 1, 5, 5, -1, 0, 48, nullptr); // a script's
    EXPECT_EQ(weather.TestWeatherArea(105, 30, &ally, 0), 0);
    EXPECT_EQ(weather.TestWeatherArea(105, 30, &ally, 1), 1);
    EXPECT_EQ(weather.TestWeatherArea(105, 30, nullptr, 0), 1);
    EXPECT_EQ(weather.TestWeatherArea(111, 30, nullptr, 1), 0);

    weather.RemoveHostileStorms(105, 30, &ally);
    EXPECT_EQ(weather.GetEffect(0).age, 0);
    EXPECT_EQ(weather.GetEffect(1).age, 101);
    weather.RemoveHostileStorms(105, 30, nullptr);
    EXPECT_EQ(weather.GetEffect(0).age, 101);

    // The way out of a threatening area: at radius - 4 from its centre towards the cell, the margin widening its
    // reach; the last area that reaches the cell counts.
    int32_t x = -1;
    int32_t y = -1;
    EXPECT_EQ(weather.GetStormEscapePoint(100, 36, 0, nullptr, 1, x, y), 1);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(100, 36)); // south of the centre
    EXPECT_EQ(weather.GetStormEscapePoint(112, 30, 6, nullptr, 1, x, y), 1);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(106, 30)); // east
    EXPECT_EQ(weather.GetStormEscapePoint(112, 30, 5, nullptr, 1, x, y), 0);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
    EXPECT_EQ(weather.GetStormEscapePoint(95, 30, 0, &ally, 0, x, y), 0); // the own area is friendly, the other ownerless
    EXPECT_EQ(weather.GetStormEscapePoint(95, 30, 0, nullptr, 0, x, y), 1);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(94, 30));
}

TEST_F(Weather, WithoutATypeAStrikeStillDrawsButMakesNoMissile)
{
    const int32_t before = CGeneric::GetInstanceCount();
    testsupport::TraceLogCapture trace;
    W().StartLightningArea(100, 30, 1, 1, 100, 1, 10, 10, -1, nullptr);
    W().StartMeteorRain(100, 30, 3, 1, 100, 1, 10, 10, -1, 0, 48, nullptr);
    s_draws.clear();
    Steps(60);
    EXPECT_EQ(W().GetLightningTypeCount(), 0);
    EXPECT_EQ(CGeneric::GetInstanceCount(), before);
    const std::vector<int32_t> tags = Tags();
    ASSERT_GE(tags.size(), 4u);
    EXPECT_EQ(tags[0], 1876);
    EXPECT_EQ(tags[1], 1877);
    EXPECT_NE(std::find(tags.begin(), tags.end(), 2090), tags.end());
    // One line says why, however often it strikes.
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("no lightning or meteor type") != std::string::npos; }),
              1);
}

// A weather with every kind of effect, 50 ticks on, without a world.
void MakeEveryKind(CWorldWeather& weather)
{
    weather.StartRain(100, 40, 8, 1, 1000, 1, 5);
    weather.StartSnow(110, 40, 8, 1, 1000, 1, 5);
    weather.StartStorm(80, 20, 12, 10, 100, 10, 5, 5, 5, -1, nullptr);
    weather.StartMeteorRain(100, 30, 10, 1, 100, 1, 5, 5, -1, 3, 50, nullptr);
    weather.StartWind(10, 100, 10, 5, 64);
    for (int32_t i = 0; i < 50; ++i)
        weather.Step(0);
}

// Where the effect count lies in saved bytes: after the flag word and the null world reference.
constexpr size_t CountAt = 4 + 4;

TEST_F(Weather, EveryKindSavesAndLoadsByteForByte)
{
    CWorldWeather weather;
    MakeEveryKind(weather);
    const std::vector<uint8_t> bytes = SaveWeather(weather);

    CWorldWeather back;
    ASSERT_EQ(LoadWeather(back, bytes), CStream::StateOk);
    EXPECT_EQ(back.GetEffectCount(), 6);
    EXPECT_EQ(SaveWeather(back), bytes);

    // A huge count or a cut record fails the archive without allocating past the bytes.
    std::vector<uint8_t> huge = bytes;
    huge[CountAt + 3] = 0x7F;
    CWorldWeather damaged;
    EXPECT_NE(LoadWeather(damaged, huge), CStream::StateOk);
    EXPECT_EQ(damaged.GetEffectCount(), 0);
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 60);
    EXPECT_NE(LoadWeather(damaged, cut), CStream::StateOk);

    // Values no running effect can have are refused: an unknown kind, a time that does not add up, an age past the
    // end, a radius out of range.
    const size_t first = CountAt + 8;
    for (const auto& [at, value] : {std::pair<size_t, uint8_t>{first, 9}, {first + 1 + 5 * 4, 0},
                                    {first + 1 + 11 * 4 + 4 + 4 + 2 * 4 + 1 + 4 + 3, 0x7F}, {first + 1 + 3 * 4 + 1, 1}})
    {
        std::vector<uint8_t> bad = bytes;
        bad[at] = value;
        EXPECT_EQ(LoadWeather(damaged, bad), CStream::StateNotAllowed) << at;
    }
}

TEST_F(Weather, TheArchiveFuzzSeedsAreWhatTheWriterWrites)
{
    // Seeds of the object-archive fuzz target: the mode byte (read a weather) and the saved weather, whole, with a
    // huge effect count and cut inside a record.
    CWorldWeather weather;
    MakeEveryKind(weather);
    std::vector<uint8_t> whole{0x40};
    const std::vector<uint8_t> bytes = SaveWeather(weather);
    whole.insert(whole.end(), bytes.begin(), bytes.end());
    std::vector<uint8_t> huge = whole;
    huge[1 + CountAt + 3] = 0x7F;
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + 61);
    const std::string folder =
        platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".") + "/tests/fuzz/corpus/fuzz_objarchive/";
    for (const auto& [name, seed] : {std::pair<const char*, const std::vector<uint8_t>*>{"weather", &whole},
                                     {"weather_huge_count", &huge}, {"weather_cut_record", &cut}})
    {
        const std::vector<unsigned char> file = testsupport::ReadFileBytes(folder + name);
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), *seed) << name;
    }
}

TEST_F(Weather, ALongRunIsTheSameEveryTime)
{
    struct Outcome
    {
        std::vector<SDraw> trace;
        std::vector<uint8_t> map;
        float windX, windY, windLength;
        int32_t ix, iy;
    };
    auto run = [&]()
    {
        ResetGameSeeds();
        s_draws.clear();
        CWorldWeather weather;
        weather.SetWorld(world.get());
        world->m_vWind = SWind();
        weather.StartStorm(90, 20, 20, 50, 600, 50, 6, 8, 9, -1, nullptr);
        weather.StartMeteorRain(100, 40, 15, 20, 700, 20, 7, 7, -1, -1, -1, nullptr);
        weather.StartWind(100, 600, 100, 8, 40);
        weather.StartRain(80, 30, 12, 10, 900, 10, 4);
        weather.StartSnow(110, 30, 16, 10, 900, 10, 6);
        for (int32_t i = 0; i < 1000; ++i)
            weather.Step(0);
        Outcome o;
        o.trace = s_draws;
        o.map.assign(CellLayers().cloudDensity, CellLayers().cloudDensity + CCellLayers::BlockCount);
        o.windX = world->m_vWind.x;
        o.windY = world->m_vWind.y;
        o.windLength = world->m_vWind.length;
        o.ix = world->m_vWind.ix;
        o.iy = world->m_vWind.iy;
        std::memset(CellLayers().cloudDensity, 0, sizeof(CellLayers().cloudDensity));
        return o;
    };
    const Outcome first = run();
    const Outcome second = run();
    EXPECT_GT(first.trace.size(), 100u);
    EXPECT_EQ(first.trace, second.trace);
    EXPECT_EQ(first.map, second.map);
    EXPECT_EQ(first.windX, second.windX);
    EXPECT_EQ(first.windY, second.windY);
    EXPECT_EQ(first.windLength, second.windLength);
    EXPECT_EQ(first.ix, second.ix);
    EXPECT_EQ(first.iy, second.iy);
}

TEST(WeatherTables, CircleSpansRingsAndTheSine)
{
    int32_t left = 0;
    int32_t right = 0;
    struct Span
    {
        int32_t radius, row, left, right;
    };
    for (const Span& s : {Span{1, -1, 31, 33}, Span{1, 1, 31, 33}, Span{1, 2, 0, -1}, Span{0, 0, 32, 32},
                          Span{5, 3, 28, 36}, Span{5, 6, 0, -1}, Span{31, 31, 32, 32}})
    {
        circletables::GetCircleSpan(s.radius, s.row, left, right);
        EXPECT_EQ(left, s.left) << s.radius << " " << s.row;
        EXPECT_EQ(right, s.right) << s.radius << " " << s.row;
    }
    // The whole-disc table answers what the row look-up answers, for radii outside 0..31 clamped alike.
    for (int32_t radius = -2; radius <= circletables::MaxRadius + 2; ++radius)
    {
        const circletables::CircleRowSpans& spans = circletables::GetCircleSpans(radius);
        for (int32_t row = -circletables::RowOffset; row <= circletables::RowOffset; ++row)
        {
            circletables::GetCircleSpan(radius, row, left, right);
            EXPECT_EQ(spans[row + circletables::RowOffset][0], left) << radius << " " << row;
            EXPECT_EQ(spans[row + circletables::RowOffset][1], right) << radius << " " << row;
        }
    }
    EXPECT_EQ(circletables::GetRingCount(0), 1);
    EXPECT_EQ(circletables::GetRingCount(1), 9);
    const CShort3Array& rings = circletables::GetRingOffsets();
    EXPECT_EQ(circletables::GetRingCount(31), rings.GetSize());
    EXPECT_EQ(rings[0], CShort3(0, 0, 0));
    for (int32_t i = 1; i < rings.GetSize(); ++i)
        EXPECT_LE(rings[i - 1].z, rings[i].z);

    for (double x : {0.0, 0.5, -1.2, 3.0, 6.28318, 10.0, -100.25})
    {
        EXPECT_NEAR(DeterministicSin(x), std::sin(x), 1e-12) << x;
        EXPECT_NEAR(DeterministicCos(x), std::cos(x), 1e-12) << x;
    }
}

} // namespace
