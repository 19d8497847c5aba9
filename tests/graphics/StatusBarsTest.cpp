// The status bars over units and buildings on hand-made objects: which objects show them by their type's display
// flags, the rows and their colours, the stars, the tower's rows, the group digits, and the talk anchor.
#include "graphics/frame/StatusBars.h"

#include "app/state/CGame.h"
#include "core/TService.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/RenderSettings.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/frame/ObjectPasses.h"
#include "objects/CActive.h"
#include "objects/CParRecord.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "tests/graphics/TerrainQuadsFixture.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace statusbarstest
{
namespace
{

struct Rect
{
    float x0, x1, y0, y1, u0, u1, v0, v1;
};
std::vector<Rect> g_rects;
int32_t g_zWrite = 1;

float U(float texel)
{
    return (texel + 0.5f) / 256.0f;
}

// A unit whose values are the test's.
class BarUnit : public CActive
{
public:
    explicit BarUnit(uint32_t classId = 0x300111) : m_classId(classId)
    {
        m_flags |= FlagLinked | FlagActive | FlagPlaced;
        SetSingleCell(1);
    }
    uint32_t GetClassId() const override { return m_classId; }
    CPlayer* GetPlayer() override { return owner; }
    int32_t IsSelected() override { return selected; }
    uint16_t GetHitPoints() override { return hits; }
    uint16_t GetMaxHitPoints() override { return maxHits; }
    int32_t GetMaxMagicPoints() const override { return maxMagic; }
    int32_t GetBarValue() const override { return load; }
    int32_t GetBarMax() const override { return maxLoad; }
    bool IsExcludedFromLookups() override { return excluded; }
    int32_t GetDamageFactor() override { return 1; }
    void Type(const CParRecord* type) { m_pTypeRecord = type; }
    void Magic(int32_t points) { SetMagicState(0, static_cast<float>(points)); }
    void Face(uint8_t direction) { m_dir.x = direction; }

    CPlayer* owner = nullptr;
    int32_t selected = 0;
    uint16_t hits = 100;
    uint16_t maxHits = 100;
    int32_t maxMagic = 0;
    int32_t load = 0;
    int32_t maxLoad = 0;
    bool excluded = false;

private:
    uint32_t m_classId;
};

// A building that may carry a unit on its tower.
class BarTower : public CBuilding
{
public:
    BarTower() { m_flags |= FlagLinked | FlagActive | FlagPlaced; }
    uint32_t GetClassId() const override { return 0x7F010111; }
    void Type(const CParRecord* type) { m_pTypeRecord = type; }
};

struct TalkScreen : CInterfaceService
{
    int32_t OpenSpeechWindow(const CWStr&, int32_t x, int32_t y, int32_t flags, int32_t, int32_t) override
    {
        opened.push_back({x, y, flags});
        return static_cast<int32_t>(opened.size());
    }
    struct Window
    {
        int32_t x, y, facing;
    };
    std::vector<Window> opened;
};

uint32_t g_interfaceFlags = 0;

// Objects over the quads fixture's cells, seen from 14 units straight above with the bars scaled (the view's 100
// pixels of half width times 12.8) so that a bar is 256 pixels wide (one pixel a texel): a point (x, y, z) lands on
// pixel (100 x + 50, 450 - 100 y).
class StatusBarsPass : public graphicstest::TerrainQuadsFixture
{
protected:
    void SetUp() override
    {
        TerrainQuadsFixture::SetUp();
        m_hooks = GetGraphicsHooks();
        m_dynamic = RenderSettings().dynamicSelection;
        GraphDriver.GraphDrawRect =
            [](float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, uint32_t, float)
        {
            g_rects.push_back({x0, x1, y0, y1, u0, u1, v0, v1});
        };
        GraphDriver.GraphZWrite = [](int32_t on)
        {
            g_zWrite = on;
        };
        GraphDriver.GraphBilinear = [](int32_t) {
        };
        GraphicsHooks hooks = m_hooks;
        hooks.interfaceFlags = []
        {
            return g_interfaceFlags;
        };
        SetGraphicsHooks(hooks);
        g_rects.clear();
        g_interfaceFlags = 0;
        ViewportTransform& vp = ::Projection().viewport;
        vp.scaleY = -100.0f;
        vp.centreY = 450.0f;
        CCamera& c = ::Projection().currentCamera;
        c.x = 1.5f;
        c.y = 1.5f;
        c.height = 14.0f;
        c.distance = 0.0f;
        StatusBarSettings& s = GetStatusBarSettings();
        s = StatusBarSettings();
        s.smallSize = 1.0f;
        s.largeSize = 1.0f;
        s.viewScale = 12.8f;
        CGame::SetGameTick(1000);

        local = CGame::GetLocalController()->GetPlayer();
        auto* other = new CGamePlayer();
        ASSERT_EQ(other->Init(2u, 0, 0, CGamePlayer::ControlHuman, 0, 0, nullptr), 1);
        AddGamePlayer(other);
        enemy = other->GetPlayer(0);
        ASSERT_NE(enemy, nullptr);
        local->SetAllianceMask(local->GetIff());
        for (CParRecord& t : types)
            t.SetFieldCount(CMapObject::FieldArmour + CMapObject::DamageKinds);
    }
    void TearDown() override
    {
        StaticDrawList().SetSize(0, -1, 0);
        for (BarUnit* u : units)
            u->Release();
        units.clear();
        SetGraphicsHooks(m_hooks);
        RenderSettings().dynamicSelection = m_dynamic;
        ResetStatusBarSettings();
        CGame::SetGameTick(0);
        g_rects.clear();
        g_zWrite = 1;
        TerrainQuadsFixture::TearDown();
    }

    // A unit of display flags at cell (1, 1), in the static draw list.
    BarUnit* Unit(uint32_t flags, CPlayer* player)
    {
        CParRecord& type = types[units.size() % 8];
        type.SetInt(CGeneric::FieldDisplayFlags, static_cast<int32_t>(flags));
        auto* unit = new BarUnit();
        unit->Type(&type);
        unit->owner = player;
        unit->SetPositionRaw(CShort3(384, 384, 0));
        units.push_back(unit);
        StaticDrawList().Add(unit);
        return unit;
    }
    // The atlas rows drawn, by the top texel of their records (144 hit points, 176 magic, 208 load, 240 the building's
    // hit points, 64 small stars, 96 big stars, 0 and 32 digits).
    static std::vector<int32_t> Rows()
    {
        std::vector<int32_t> rows;
        for (const Rect& r : g_rects)
        {
            const auto top = static_cast<int32_t>(std::lround(r.v0 * 256.0f - 0.5f));
            if (rows.empty() || rows.back() != top)
                rows.push_back(top);
        }
        return rows;
    }

    CPlayer* local = nullptr;
    CPlayer* enemy = nullptr;
    CParRecord types[8];
    std::vector<BarUnit*> units;

private:
    GraphicsHooks m_hooks;
    int32_t m_dynamic = 0;
};

TEST_F(StatusBarsPass, TheTypesDisplayFlagsChooseWhoShowsBars)
{
    // Enemies show neither their load nor their experience.
    const std::vector<int32_t> enemyRows = {176, 144};
    const std::vector<int32_t> everything = {176, 208, 144, 96, 64};
    const struct
    {
        const char* what;
        uint32_t flags;
        bool foe;
        int32_t selected;
        int64_t damagedAgo;
        uint32_t repairedAgo;
        std::vector<int32_t> rows;
    } cases[] = {
        {"enemy of an always-for-enemies type", 0x1000, true, 0, -1, 0, enemyRows},
        {"own unit of that type", 0x2000, false, 0, -1, 0, {}},
        {"enemy not hurt, hurt and enemy flags", 0x400 | 0x1000, true, 0, -1, 0, enemyRows},
        {"own unit not hurt, same flags", 0x800 | 0x1000, false, 0, -1, 0, {}},
        {"own unit just damaged", 0x400, false, 0, 10, 0, everything},
        {"own unit damaged long ago", 0x400, false, 0, 60, 0, {}},
        {"own unit just repaired", 0x800, false, 0, -1, 10, everything},
        {"enemy just repaired", 0x800, true, 0, -1, 10, {}},
        {"own unit selected", 0x100, false, 1, -1, 0, everything},
        {"enemy selected", 0x200, true, 1, -1, 0, enemyRows},
        {"own unit selected, no selection flag", 0x400, false, 1, -1, 0, {}},
    };
    for (const auto& c : cases)
    {
        g_rects.clear();
        BarUnit* u = Unit(c.flags, c.foe ? enemy : local);
        u->selected = c.selected;
        u->maxMagic = 50;
        u->Magic(25);
        u->load = 5;
        u->maxLoad = 10;
        u->RestoreExperience(300, 7);
        if (c.damagedAgo >= 0)
        {
            u->SetHitPoints(100);
            CGame::SetGameTick(1000 - static_cast<uint32_t>(c.damagedAgo));
            const int32_t damage[CMapObject::DamageKinds] = {10};
            u->Hit(u->GetPosition(), 0, damage, 0);
            CGame::SetGameTick(1000);
        }
        if (c.repairedAgo > 0)
            u->StampTick(1000 - c.repairedAgo);
        GraphDrawStatusBars(nullptr);
        EXPECT_EQ(Rows(), c.rows) << c.what;
        StaticDrawList().SetSize(0, -1, 0);
    }
    EXPECT_EQ(g_zWrite, 1);
}

TEST_F(StatusBarsPass, HoveredAndPickedObjectsShowBarsWithDynamicSelection)
{
    BarUnit* u = Unit(0x100, local);
    const struct
    {
        int32_t dynamic;
        uint32_t interfaceFlags;
        bool picked;
        bool shown;
    } cases[] = {{1, 0, true, true}, {0, 0, true, false}, {1, 0x4000, true, false}, {1, 0, false, false}};
    for (const auto& c : cases)
    {
        g_rects.clear();
        RenderSettings().dynamicSelection = c.dynamic;
        g_interfaceFlags = c.interfaceFlags;
        GraphDrawStatusBars(c.picked ? u : nullptr);
        EXPECT_EQ(!g_rects.empty(), c.shown) << c.dynamic << c.interfaceFlags << c.picked;
    }
    // Switched off, or with the interface hidden, nothing is drawn.
    RenderSettings().dynamicSelection = 1;
    g_interfaceFlags = 0;
    u->selected = 1;
    GetStatusBarSettings().on = 0;
    g_rects.clear();
    GraphDrawStatusBars(u);
    EXPECT_TRUE(g_rects.empty());
}

TEST_F(StatusBarsPass, HitPointsFillByThirds)
{
    BarUnit* u = Unit(0, local);
    // Bars of 256 pixels from x 72 (the anchor at 200), 17 high and ending on the anchor's line (y 300).
    const struct
    {
        uint16_t hits;
        uint16_t maxHits;
        std::vector<float> fillsFrom; // the u of each rectangle's left edge
        float split;
    } cases[] = {
        {300, 300, {U(1)}, 328.0f},
        {200, 300, {U(1), U(193) + 61.0f * (2.0f / 3.0f) / 256.0f}, 72.0f + 256.0f * 2.0f / 3.0f},
        {100, 300, {U(65), U(193) + 61.0f / 3.0f / 256.0f}, 72.0f + 256.0f / 3.0f},
        {99, 300, {U(129), U(193) + 61.0f * 0.33f / 256.0f}, 72.0f + 256.0f * 0.33f},
        {0, 300, {U(193)}, 72.0f},
        {5, 0, {}, 0.0f},
    };
    for (const auto& c : cases)
    {
        g_rects.clear();
        u->hits = c.hits;
        u->maxHits = c.maxHits;
        DrawObjectStatusBars(u, 0, 1);
        ASSERT_EQ(g_rects.size(), c.fillsFrom.size()) << c.hits;
        for (size_t i = 0; i < g_rects.size(); ++i)
        {
            EXPECT_NEAR(g_rects[i].u0, c.fillsFrom[i], 1e-5f) << c.hits << " rectangle " << i;
            EXPECT_FLOAT_EQ(g_rects[i].y0, 283.0f);
            EXPECT_FLOAT_EQ(g_rects[i].y1, 300.0f);
        }
        if (!g_rects.empty())
        {
            EXPECT_FLOAT_EQ(g_rects.front().x0, 72.0f);
            EXPECT_FLOAT_EQ(g_rects.back().x1, 328.0f);
            // The fill ends where the empty part begins.
            EXPECT_NEAR(c.hits > 0 ? g_rects.front().x1 : g_rects.front().x0, c.split, 1e-3f) << c.hits;
        }
    }
}

TEST_F(StatusBarsPass, LevelsShowBigAndSmallStarsAndTheWayToTheNext)
{
    BarUnit* u = Unit(0, local);
    u->maxHits = 0;
    const struct
    {
        int32_t level;
        std::vector<float> widths; // big stars, then small ones
        std::vector<int32_t> rows;
    } cases[] = {
        {7, {32.0f, 64.0f}, {96, 64}},
        {5, {32.0f}, {96}},
        {3, {96.0f}, {64}},
        {12, {64.0f, 64.0f}, {96, 64}},
    };
    for (const auto& c : cases)
    {
        g_rects.clear();
        u->RestoreExperience(10, c.level);
        DrawObjectStatusBars(u, 0, 1);
        EXPECT_EQ(Rows(), c.rows) << c.level;
        ASSERT_EQ(g_rects.size(), c.widths.size()) << c.level;
        for (size_t i = 0; i < g_rects.size(); ++i)
        {
            EXPECT_FLOAT_EQ(g_rects[i].x1 - g_rects[i].x0, c.widths[i]) << c.level;
            // 32 texels high, ending on the anchor's line.
            EXPECT_FLOAT_EQ(g_rects[i].y0, 268.0f);
            EXPECT_FLOAT_EQ(g_rects[i].y1, 300.0f);
        }
    }
    // Level 7: u over one fifth of the big-star strip, then two fifths of the small one.
    u->RestoreExperience(10, 7);
    g_rects.clear();
    DrawObjectStatusBars(u, 0, 1);
    ASSERT_EQ(g_rects.size(), 2u);
    EXPECT_FLOAT_EQ(g_rects[0].u1, U(159.0f * 0.2f));
    EXPECT_FLOAT_EQ(g_rects[1].u1, U(159.0f * 0.4f));
    EXPECT_FLOAT_EQ(g_rects[1].x0, g_rects[0].x1);

    // The progress share: none without points past the level's, none between equal thresholds.
    const struct
    {
        int32_t points, reached, next;
        float share;
    } shares[] = {{150, 100, 200, 0.5f}, {100, 100, 200, -1.0f}, {150, 100, 100, -1.0f}, {500, 100, 200, 1.0f}};
    for (const auto& s : shares)
        EXPECT_FLOAT_EQ(ExperienceShare(s.points, s.reached, s.next), s.share) << s.points << " " << s.next;
}

TEST_F(StatusBarsPass, ATowerShowsItsUnitsRowsThenItsOwnHitPoints)
{
    BarUnit* guard = Unit(0, local);
    StaticDrawList().SetSize(0, -1, 0);
    guard->maxMagic = 40;
    guard->Magic(40);
    auto* tower = new BarTower();
    tower->SetPositionRaw(CShort3(384, 384, 0));
    tower->SetMaxHitPoints(500);
    tower->SetHitPoints(100);
    tower->SetTowerUnit(guard);
    DrawObjectStatusBars(tower, 0, 1);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{176, 144, 240}));
    // Magic, hit points, then the building's row: 17 high with 5 between (one pixel a texel).
    ASSERT_EQ(g_rects.size(), 4u);
    EXPECT_FLOAT_EQ(g_rects[0].y0, 300.0f - 61.0f);
    EXPECT_FLOAT_EQ(g_rects[1].y0, 300.0f - 39.0f);
    EXPECT_FLOAT_EQ(g_rects[2].y0, 300.0f - 17.0f);
    EXPECT_NEAR(g_rects[2].u0, U(129), 1e-6f);
    tower->SetTowerUnit(nullptr);
    tower->Release();
}

TEST_F(StatusBarsPass, SizeDistanceAndGroupDigits)
{
    BarUnit* u = Unit(0, local);
    u->SetGroupNumber(12);
    DrawObjectStatusBars(u, 0, 1);
    // The hit points, then "1" and "2" side by side from the bar's left, 64 pixels high.
    ASSERT_EQ(g_rects.size(), 3u);
    EXPECT_NEAR(g_rects[1].u0, U(39), 1e-6f);
    EXPECT_NEAR(g_rects[2].u0, U(69), 1e-6f);
    EXPECT_FLOAT_EQ(g_rects[1].x0, 72.0f);
    EXPECT_FLOAT_EQ(g_rects[1].x1 - g_rects[1].x0, 30.0f);
    EXPECT_FLOAT_EQ(g_rects[2].x0, 102.0f);
    EXPECT_FLOAT_EQ(g_rects[1].y1 - g_rects[1].y0, 64.0f);
    EXPECT_FLOAT_EQ(g_rects[1].y0, 305.0f);

    // Far away the bars are less than a pixel high; at the eye itself they would be infinitely wide: none of them.
    const struct
    {
        float eyeHeight;
        bool drawn;
    } distances[] = {{14.0f, true}, {17.0f * 14.0f * 1.01f, false}, {17.0f * 14.0f * 0.99f, true}, {0.0f, false}};
    for (const auto& d : distances)
    {
        g_rects.clear();
        ::Projection().currentCamera.height = d.eyeHeight;
        DrawObjectStatusBars(u, 0, 1);
        EXPECT_EQ(!g_rects.empty(), d.drawn) << d.eyeHeight;
    }
    EXPECT_FLOAT_EQ(StatusBarDistance(-1.0f, 4.0f, 2.0f), 4.0f + 1.0f + 0.25f);

    // An object left out of lookups shows nothing.
    ::Projection().currentCamera.height = 14.0f;
    u->excluded = true;
    g_rects.clear();
    DrawObjectStatusBars(u, 0, 1);
    EXPECT_TRUE(g_rects.empty());
}

TEST_F(StatusBarsPass, TheTalkAnchorIsTheSpeakersHeadAndWhichWayItFaces)
{
    BarUnit* u = Unit(0, local);
    // One cell ahead of the speaker, (sin d, -cos d): left of its head on the screen for the directions of the west.
    const struct
    {
        uint8_t direction;
        int32_t facing;
    } cases[] = {{0, 0}, {64, 0}, {96, 0}, {160, 1}, {192, 1}, {224, 1}};
    for (const auto& c : cases)
    {
        u->Face(c.direction);
        const TalkAnchor a = ComputeTalkAnchor(u);
        EXPECT_EQ(a.facing, c.facing) << int{c.direction};
        EXPECT_EQ(a.x, 200);
        EXPECT_EQ(a.y, 300);
    }
    // A view that counts y upwards reflects it.
    ::Projection().viewport.scaleY = 100.0f;
    ::Projection().viewport.centreY = 30.0f;
    EXPECT_EQ(ComputeTalkAnchor(u).y, 480 - 180);

    // The pass sends the anchor of the current speaker to its talk window.
    ::Projection().viewport.scaleY = -100.0f;
    ::Projection().viewport.centreY = 450.0f;
    TalkScreen screen;
    TServiceInstall<CInterfaceService> install(&screen);
    CLocalPlayer* controller = CGame::GetLocalController();
    controller->StartTalkDefinition();
    controller->AddTalk(u, -1, 0, 0, CStr(), 5, u"Over here");
    controller->PlayTalkDefinition();
    ASSERT_EQ(controller->GetTalkSpeaker(), u);
    u->Face(192);
    GraphDrawStatusBars(nullptr);
    ASSERT_EQ(screen.opened.size(), 1u);
    EXPECT_EQ(screen.opened[0].x, 200);
    EXPECT_EQ(screen.opened[0].y, 300);
    EXPECT_EQ(screen.opened[0].facing, 1);
    controller->StartTalkDefinition();
}

} // namespace
} // namespace statusbarstest
