/*
 * Draws hit point, magic, load and experience displays with group numbers over objects, and places
 * the talk window of a speaking one. A walk over the static draw list and one emitter layer
 * decides for each object, from its display flags and state, whether bars are due. The drawing
 * routine then collects rows of values, projects an anchor point, sizes everything by the distance
 * to the eye and stacks the rows downwards. All pictures come from one texture through a table of
 * texel rectangles. Settings live in one static record that both steps read.
 */
#include "graphics/frame/StatusBars.h"

#include "app/state/CGame.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/RenderSettings.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/ObjectPlacement.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTranslate.h"
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/ExperienceTable.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

// The order is fixed by the index constants: a bar's four pictures follow each other as high,
// middle, low and empty, and the digits follow each other from 0 to 9.
constexpr StatusBarRecord Atlas[StatusBarRecordCount] = {
    {4, 25, 0, 31},       {39, 54, 0, 31},      {69, 88, 0, 31},      {100, 120, 0, 31},    {131, 153, 0, 31},
    {164, 184, 0, 31},    {195, 216, 0, 31},    {227, 247, 0, 31},    {4, 26, 32, 63},      {36, 57, 32, 63},
    {0, 159, 64, 95},     {160, 191, 64, 95},   {0, 159, 96, 127},    {160, 191, 96, 127},  {1, 62, 144, 160},
    {65, 126, 144, 160},  {129, 190, 144, 160}, {193, 254, 144, 160}, {1, 62, 176, 192},    {65, 126, 176, 192},
    {129, 190, 176, 192}, {193, 254, 176, 192}, {1, 62, 208, 224},    {65, 126, 208, 224},  {129, 190, 208, 224},
    {193, 254, 208, 224}, {1, 62, 240, 256},    {65, 126, 240, 256},  {129, 190, 240, 256}, {193, 254, 240, 256},
    {0, 255, 0, 255},
};

// Interface flag: selection (and with it picking) is off.
constexpr uint32_t InterfaceNoSelection = 0x4000;
// Objects of this layer are visited after the static ones, and just those whose class id contains
// the bits below.
constexpr int32_t EmitterLayer = 11;
constexpr uint32_t EmitterUnitClass = 0x80111;
constexpr int32_t HeadSlot = 76;
constexpr int32_t BarAnchorSlot = 75;
constexpr int32_t CentreSlot = 71;
constexpr float SlotUnit = 256.0f;
constexpr float BarDepth = 0.001f;
constexpr uint32_t BarColour = 0xFFFFFFFFu;
// Texel heights of a bar row, of the experience row and of the gap between rows.
constexpr float BarTexels = 17.0f;
constexpr float StarTexels = 32.0f;
constexpr float GapTexels = 5.0f;
constexpr float DigitTexels = 32.0f;
constexpr float BarReach = 0.1f;
constexpr float BarDistanceUnit = 14.0f;
constexpr int32_t StarsPerBigStar = 5;
constexpr float StarShare = 0.2f;
constexpr int32_t TopLevel = 12;
constexpr int32_t HarvesterColumn = 1;

float TexelU(float t)
{
    // The half texel aims at the middle of a texel, so bilinear filtering at a picture's border
    // does not lean to its neighbour.
    return (t + 0.5f) / static_cast<float>(StatusBarTextureSize);
}

bool Has(const CGeneric* object, uint32_t classId)
{
    return (object->GetClassId() & classId) == classId;
}

uint32_t DisplayFlags(const CGeneric* object)
{
    const CParRecord* type = object->GetTypeRecord();
    // An object without a type record has no flags and therefore gets no bars from the walk.
    return type != nullptr ? static_cast<uint32_t>(type->GetIntOr(CGeneric::FieldDisplayFlags, 0)) : 0u;
}

bool IsEnemy(CGeneric* object)
{
    CPlayer* owner = object->GetPlayer();
    // Objects that belong to nobody are not enemies.
    if (owner == nullptr)
        return false;
    const CLocalPlayer* local = CGame::GetLocalController();
    const CPlayer* player = local != nullptr ? local->GetPlayer() : nullptr;
    // The mask joins the player's own bit with those of the allies: own 1 and ally 4 give 5, so an
    // owner with 4 is a friend and one with 2 an enemy. Without a local player the mask is 0 and
    // every owned object is an enemy.
    const uint16_t mask = player != nullptr ? static_cast<uint16_t>(player->GetAllianceMask() | player->GetIff()) : 0;
    return (owner->GetIff() & mask) == 0;
}

int64_t Now()
{
    // Signed 64 bits let the tick differences below go negative instead of wrapping round to a
    // huge number.
    return static_cast<int64_t>(CGame::GetGameTick());
}

bool RecentlyDamaged(CGeneric* object)
{
    const CMapObject* map = object->AsMapObject();
    // The bound is exclusive: with a window of 50 ticks, damage 49 ticks ago counts and damage 50
    // ticks ago does not.
    return map != nullptr && Now() - map->GetLastDamageTick() < GetStatusBarSettings().damageTicks;
}

bool RecentlyRepaired(CGeneric* object)
{
    const auto* active = dynamic_cast<const CActive*>(object);
    if (active == nullptr)
        return false;
    // The repair stamp starts at 0: an object never repaired counts only in the first ticks of a game.
    return active->GetStampTick() != 0 &&
           Now() - static_cast<int64_t>(active->GetStampTick()) < GetStatusBarSettings().repairTicks;
}

CGeneric* TowerUnitOf(CGeneric* object)
{
    auto* building = IsA(object->GetClassId(), ClassIds::Building) ? dynamic_cast<CBuilding*>(object) : nullptr;
    // Null covers both cases, an object that is no building and a building without a unit in its
    // tower.
    return building != nullptr ? building->GetTowerUnit() : nullptr;
}

// A point of the object's mesh (its slot turned with the object, else the fallback height above its position) on
// the screen; the y reflected when the view counts y upwards.
TerrainVertexScreen ProjectObjectPoint(CGeneric* object, const int32_t* slots, int32_t slotCount, float fallbackZ,
                                       float shiftX = 0.0f, float shiftY = 0.0f)
{
    const CShort3& at = object->GetPosition();
    float ox = 0.0f;
    float oy = 0.0f;
    // The fallback height applies when no slot is found; a slot replaces all three offsets
    // together.
    float oz = fallbackZ;
    if (const CMeshInfo* mesh = object->GetMainMesh())
    {
        // The slots are tried in the caller's order and the first one present wins, so the
        // preferred slot must come first.
        for (int32_t i = 0; i < slotCount; ++i)
        {
            CShort3 slot;
            if (mesh->GetSlotPos(slots[i], object->GetDirection().x, slot) != 0)
            {
                ox = static_cast<float>(slot.x) / SlotUnit;
                oy = static_cast<float>(slot.y) / SlotUnit;
                oz = static_cast<float>(slot.z) / SlotUnit;
                break;
            }
        }
    }
    TerrainVertexScreen s;
    // The shifts are in whole units, after the division by 256, so a shift of 1 moves the point by
    // 256 position steps.
    ProjectTerrainVertex(static_cast<float>(at.GetUX()) / SlotUnit + ox + shiftX,
                         static_cast<float>(at.GetUY()) / SlotUnit + oy + shiftY,
                         static_cast<float>(at.GetHeight()) / SlotUnit + oz, s);
    // On a screen 768 high a y of 100 becomes 668; the rest of the code counts y downwards.
    if (CProjection::GetViewportTransform().scaleY > 0.0f)
        s.y = static_cast<float>(GraphDevice().screenHeight) - s.y;
    return s;
}

struct BarRow
{
    int32_t first; // the high fill; middle, low and empty follow
    int32_t value;
    int32_t maximum;
};

void DrawRect(float x0, float x1, float y0, float y1, float u0, float u1, const StatusBarRecord& r)
{
    GraphDriver.GraphDrawRect(x0, x1, y0, y1, u0, u1, TexelU(static_cast<float>(r.y0)),
                              TexelU(static_cast<float>(r.y1)), BarColour, BarDepth);
}

void DrawBarRow(const BarRow& row, float x0, float x1, float y, float b)
{
    // The maximum must be above 0, since it divides below; the callers add rows under that
    // condition.
    const int32_t m = row.maximum;
    const int32_t v = std::clamp(row.value, 0, m);
    // The thirds are integers: with a maximum of 100, values below 33 take the low picture, 33 to
    // 65 the middle one and 66 upwards the high one.
    const int32_t fill = v < m / 3 ? 2 : v < (2 * m) / 3 ? 1 : 0;
    const float share = static_cast<float>(v) / static_cast<float>(m);
    // The filled and the empty part meet here: 25 of 100 on a bar from 100 to 140 splits at 110.
    const float split = x0 + (x1 - x0) * share;
    if (v > 0)
    {
        const StatusBarRecord& r = Atlas[row.first + fill];
        const float span = static_cast<float>(r.x1 - r.x0);
        // The picture is cut at the same share as the bar rather than squeezed into it, so its
        // pattern keeps its scale at any value.
        DrawRect(x0, split, y, y + b, TexelU(static_cast<float>(r.x0)), TexelU(static_cast<float>(r.x0) + span * share),
                 r);
    }
    if (v < m)
    {
        const StatusBarRecord& r = Atlas[row.first + 3];
        const float span = static_cast<float>(r.x1 - r.x0);
        // The empty picture starts at the share where the filled one stopped, so the two parts
        // join as one bar.
        DrawRect(split, x1, y, y + b, TexelU(static_cast<float>(r.x0) + span * share), TexelU(static_cast<float>(r.x1)),
                 r);
    }
}

// A strip of stars: count of five from the record's left, width width.
void DrawStars(int32_t record, int32_t count, float x, float width, float y, float height)
{
    const StatusBarRecord& r = Atlas[record];
    // A record shows five stars side by side, so three of them take 0.6 of its width.
    const float span = static_cast<float>(r.x1 - r.x0) * static_cast<float>(count) * StarShare;
    DrawRect(x, x + width, y, y + height, TexelU(static_cast<float>(r.x0)), TexelU(static_cast<float>(r.x0) + span), r);
}

} // namespace

const StatusBarRecord& GetStatusBarRecord(int32_t index)
{
    // An index out of range gives the first or last record instead of reading outside the table.
    return Atlas[std::clamp(index, 0, StatusBarRecordCount - 1)];
}

StatusBarSettings& GetStatusBarSettings()
{
    static StatusBarSettings settings;
    return settings;
}

void ResetStatusBarSettings()
{
    GetStatusBarSettings() = StatusBarSettings();
}

float StatusBarDistance(float dx, float dy, float dz)
{
    float d[3] = {std::fabs(dx), std::fabs(dy), std::fabs(dz)};
    std::sort(d, d + 3);
    // An estimate of the length without a square root: for 3, 4 and 12 it gives 12 + 2 + 0.75 =
    // 14.75, where the true length is 13.
    return d[2] + d[1] * 0.5f + d[0] * 0.25f;
}

float ExperienceShare(int32_t points, int32_t reached, int32_t next)
{
    // Two equal thresholds leave no way to go: no progress icon rather than a division by zero.
    if (points <= reached || next == reached)
        return -1.0f;
    // With thresholds 100 and 300, 150 points give 50 / 200 = 0.25. Points beyond the next
    // threshold stay at 1.
    return std::clamp(static_cast<float>(points - reached) / static_cast<float>(next - reached), 0.0f, 1.0f);
}

float ExperienceProgress(int32_t level, int32_t points, int32_t column)
{
    // The top level has no next threshold to read; -1 tells the caller that there is no progress
    // to draw.
    if (level < 0 || level >= TopLevel)
        return -1.0f;
    return ExperienceShare(points, GetExperienceTableValue(level, column), GetExperienceTableValue(level + 1, column));
}

void DrawObjectStatusBars(CGeneric* object, int32_t enemy, int32_t show)
{
    // With show at 0 the call draws for enemies alone, which is how the walk's last case uses it.
    if (object == nullptr || (enemy == 0 && show == 0))
        return;
    CMapObject* map = object->AsMapObject();
    if (map != nullptr && map->IsExcludedFromLookups())
        return;
    CGeneric* unit = object;
    bool buildingRow = false;
    if (CGeneric* tower = TowerUnitOf(object))
    {
        // The rows describe the unit in the tower; the building's own hit points follow as an
        // extra row at the bottom.
        unit = tower;
        buildingRow = true;
    }

    BarRow rows[4] = {};
    int32_t rowCount = 0;
    auto* activeUnit = IsA(unit->GetClassId(), ClassIds::Active) ? dynamic_cast<CActive*>(unit) : nullptr;
    const bool active = activeUnit != nullptr;
    // The rows are drawn from top to bottom in the order they are added here. Each needs a maximum
    // above 0, because DrawBarRow divides by it.
    if (activeUnit != nullptr && activeUnit->GetMaxMagicPoints() > 0)
        rows[rowCount++] = {AtlasMagic, activeUnit->GetMagicPoints(), activeUnit->GetMaxMagicPoints()};
    // The load is kept from enemies: they show magic and hit points only.
    if (enemy == 0 && unit->GetBarMax() > 0)
        rows[rowCount++] = {AtlasLoad, unit->GetBarValue(), unit->GetBarMax()};
    if (unit->GetMaxHitPoints() > 0)
        rows[rowCount++] = {AtlasHitPoints, unit->GetHitPoints(), unit->GetMaxHitPoints()};
    int32_t points = 0;
    int32_t level = 0;
    if (enemy == 0 && activeUnit != nullptr && !IsA(unit->GetClassId(), ClassIds::RPGUnit))
    {
        points = activeUnit->GetExperiencePoints();
        level = activeUnit->GetExperienceLevel();
    }
    // Points stay 0 for enemies, for RPG units and for objects that are not active, so none of
    // these has a star row.
    const bool stars = points > 0;
    BarRow building{AtlasBuildingHitPoints, object->GetHitPoints(), object->GetMaxHitPoints()};
    const bool buildingBar = buildingRow && building.maximum > 0;
    const int32_t group = active ? CLocalPlayer::GetGroupMark(unit) : -1;

    PlaceObject(unit);
    // The bar slot is preferred, then the centre slot; a mesh with neither is anchored half a unit
    // above its position.
    const int32_t anchorSlots[2] = {BarAnchorSlot, CentreSlot};
    const TerrainVertexScreen anchor = ProjectObjectPoint(unit, anchorSlots, 2, 0.5f);
    float eye[3] = {};
    CProjection::GetEyePos(eye[0], eye[1], eye[2]);
    const CShort3& at = unit->GetPosition();
    const float distance = StatusBarDistance(eye[0] - static_cast<float>(at.GetUX()) / SlotUnit,
                                             eye[1] - static_cast<float>(at.GetUY()) / SlotUnit,
                                             eye[2] - static_cast<float>(at.GetHeight()) / SlotUnit);
    // An object at the eye itself would have bars of infinite width: it shows none.
    if (!(distance > 0.0f))
        return;
    const StatusBarSettings& settings = GetStatusBarSettings();
    const CMapObject* unitMap = unit->AsMapObject();
    const float size = unitMap != nullptr && unitMap->IsSingleCell() != 0 ? settings.smallSize : settings.largeSize;
    // The view's bar scale: half the view's width in pixels, times the developer's factor.
    const float barScale = std::fabs(CProjection::GetViewportTransform().scaleX) * settings.viewScale;
    // This is half the bar's width, and it falls with distance: at a distance of 14, a bar scale
    // of 400 and a size of 1 it is 40 pixels, at 28 it is 20.
    const float h = BarReach / (distance / BarDistanceUnit) * barScale * size;
    const float width = 2.0f * h;
    // The ends are rounded inwards to whole pixels, so the bar does not grow beyond its computed
    // width.
    const float x0 = std::ceil(anchor.x - h);
    const float x1 = std::floor(anchor.x + h);
    // Pixels per texel; the heights of rows, gaps and stars all come from it and so shrink
    // together with the width.
    const float k = width / static_cast<float>(StatusBarTextureSize);
    // Very far away a bar would be less than a pixel high.
    if (!(BarTexels * k >= 1.0f) || !std::isfinite(width))
        return;

    const int32_t barRows = rowCount + (buildingBar ? 1 : 0);
    const int32_t allRows = barRows + (stars ? 1 : 0);
    // Two bars and a star row take 34 + 32 texels plus two gaps of 5, which makes 76. Without rows
    // the count of gaps is kept from going negative.
    const float stackTexels = BarTexels * static_cast<float>(barRows) + (stars ? StarTexels : 0.0f) +
                              GapTexels * static_cast<float>(std::max(allRows - 1, 0));
    const float b = std::ceil(BarTexels * k);
    const float g = std::ceil(GapTexels * k);
    // Five levels make one big star: level 7 gives one big and two small ones, three icons in all.
    const int32_t n = level / StarsPerBigStar + level % StarsPerBigStar;
    // At least one, because level 0 has no icons and the width is divided by this number; the one
    // place left is for the progress icon.
    const auto icons = static_cast<float>(std::max(n, 1));
    const float w = std::ceil(StarTexels * k * icons);
    const float i = std::ceil(w / icons);

    if (CTexture* texture = GetFrameResources().selection.Get())
        GraphTextureSelect(texture, 0, CTextureFrame::FullDetail);
    // Depth writing is off for the bars so that they leave no depth behind. The early returns all
    // lie above this line, so the switch back at the end is reached.
    GraphDriver.GraphZWrite(0);
    GraphDriver.GraphBilinear(1);
    // The start lies a full stack above the anchor, which lets the rows end near it. Row heights
    // are rounded up one by one, so the end can fall a little lower.
    float y = std::ceil(anchor.y - k * stackTexels);
    for (int32_t r = 0; r < rowCount; ++r)
    {
        DrawBarRow(rows[r], x0, x1, y, b);
        y += b + g;
    }
    if (stars)
    {
        float x = x0;
        const int32_t big = level / StarsPerBigStar;
        const int32_t small = level % StarsPerBigStar;
        if (big > 0)
        {
            // The row's width is shared out by icon count: at level 7 the big star takes one third
            // and the small ones two thirds.
            const float part = w * static_cast<float>(big) / static_cast<float>(n);
            DrawStars(AtlasBigStars, big, x, part, y, i);
            x += part;
        }
        if (small > 0)
        {
            const float part = w * static_cast<float>(small) / static_cast<float>(n);
            DrawStars(AtlasSmallStars, small, x, part, y, i);
            x += part;
        }
        const int32_t column = IsA(unit->GetClassId(), ClassIds::Harvester) ? HarvesterColumn : 0;
        const float f = ExperienceProgress(level, points, column);
        // Both -1 for no progress and 0 fail this test, so no empty icon is drawn.
        if (f > 0.0f)
        {
            const StatusBarRecord& r = Atlas[AtlasProgress];
            // Rectangle and picture are cut at the same share, so the icon is uncovered from the
            // left as experience grows.
            DrawRect(x, x + i * f, y, y + i, TexelU(static_cast<float>(r.x0)),
                     TexelU(static_cast<float>(r.x0) + static_cast<float>(r.x1 - r.x0) * f), r);
        }
        y += g + i;
    }
    if (buildingBar)
    {
        DrawBarRow(building, x0, x1, y, b);
        y += b + g;
    }
    if (group >= 0)
    {
        char digits[12] = {};
        int32_t count = 0;
        // Digits come out last first: 42 is stored as 2, 4. The test for count makes group 0 show
        // one digit instead of none.
        for (int32_t v = group; count == 0 || v > 0; v /= 10)
            digits[count++] = static_cast<char>(v % 10);
        // Digits are drawn at twice the scale of the bars, and they start below the last row.
        const float digitHeight = std::ceil(DigitTexels * width * 2.0f / static_cast<float>(StatusBarTextureSize));
        float x = x0;
        // Reading backwards puts the leading digit on the left again.
        for (int32_t d = count - 1; d >= 0; --d)
        {
            const StatusBarRecord& r = Atlas[AtlasDigits + digits[d]];
            const float digitWidth =
                std::ceil(static_cast<float>(r.x1 - r.x0) * width * 2.0f / static_cast<float>(StatusBarTextureSize));
            DrawRect(x, x + digitWidth, y, y + digitHeight, TexelU(static_cast<float>(r.x0)),
                     TexelU(static_cast<float>(r.x1)), r);
            x += digitWidth;
        }
    }
    GraphDriver.GraphZWrite(1);
}

TalkAnchor ComputeTalkAnchor(CGeneric* speaker)
{
    PlaceObject(speaker);
    const CMeshInfo* mesh = speaker->GetMainMesh();
    // The mesh height stands in for the head when the mesh has no head slot; without a mesh it is
    // the position itself.
    const float top = mesh != nullptr ? static_cast<float>(mesh->m_height) / SlotUnit : 0.0f;
    const int32_t headSlots[1] = {HeadSlot};
    const TerrainVertexScreen head = ProjectObjectPoint(speaker, headSlots, 1, top);
    // A full turn is 256 steps: direction 64 gives a quarter turn, so the shift is (1, 0), and
    // direction 0 gives (0, -1).
    const float d = static_cast<float>(speaker->GetDirection().x) * 2.0f * std::numbers::pi_v<float> / 256.0f;
    const TerrainVertexScreen ahead = ProjectObjectPoint(speaker, headSlots, 1, top, std::sin(d), -std::cos(d));
    TalkAnchor a;
    a.x = static_cast<int32_t>(head.x);
    a.y = static_cast<int32_t>(head.y);
    // The head and a point one unit ahead of it are compared on the screen, so the answer also
    // depends on the camera: 1 means that the speaker looks to the left.
    a.facing = ahead.x < head.x ? 1 : 0;
    return a;
}

void GraphDrawStatusBars(CRefObject* picked)
{
    const StatusBarSettings& settings = GetStatusBarSettings();
    if (settings.on == 0 || GetFrameSwitches().hideInterface != 0)
        return;
    const GraphicsHooks& hooks = GetGraphicsHooks();
    // Without the hook no flag is set, and picking counts as allowed.
    const uint32_t interfaceFlags = hooks.interfaceFlags != nullptr ? hooks.interfaceFlags() : 0u;
    const bool picking = (interfaceFlags & InterfaceNoSelection) == 0;
    CLocalPlayer* local = CGame::GetLocalController();
    CGeneric* speaker = local != nullptr ? local->GetTalkSpeaker() : nullptr;
    CGeneric* hovered = local != nullptr ? local->GetHoverObject() : nullptr;
    const int32_t dynamicSelection = RenderSettings().dynamicSelection;

    const auto visit = [&](CGeneric* object)
    {
        if (object == nullptr || !object->IsActive())
            return;
        const bool enemy = IsEnemy(object);
        const uint32_t t = DisplayFlags(object);
        bool drawn = false;
        auto* active = dynamic_cast<CActive*>(object);
        const bool selected = active != nullptr && active->IsSelected() != 0;
        // The cases are tried in this order and at most one draws, so a selected object that is
        // also damaged does not get its bars twice.
        if (selected && (t & BarsWhenSelected) != 0)
        {
            DrawObjectStatusBars(object, enemy ? 1 : 0, 1);
            drawn = true;
        }
        else if ((object == picked || object == hovered) && dynamicSelection != 0 && (t & BarsWhenSelected) != 0 &&
                 picking)
        {
            DrawObjectStatusBars(object, enemy ? 1 : 0, 1);
            drawn = true;
        }
        else if ((t & BarsWhenHurt) != 0)
        {
            CGeneric* tower = TowerUnitOf(object);
            CMoveable* moveable = object->AsMoveable();
            // Damage to the unit in the tower counts for the building too, and a poisoned unit
            // counts as hurt for as long as the poison lasts.
            const bool hurt = RecentlyDamaged(object) || (tower != nullptr && RecentlyDamaged(tower)) ||
                              (moveable != nullptr && moveable->GetPoisonCount() > 0);
            if (settings.damage != 0 && hurt)
            {
                DrawObjectStatusBars(object, enemy ? 1 : 0, 1);
                drawn = true;
            }
            else if (settings.repair != 0 && !enemy && RecentlyRepaired(object))
            {
                DrawObjectStatusBars(object, 0, 1);
                drawn = true;
            }
        }
        // The last resort for objects with no bars yet: show is 0 here, so friends pass through
        // the call without being drawn.
        if (!drawn && (t & BarsForEnemies) != 0)
            DrawObjectStatusBars(object, enemy ? 1 : 0, 0);
        // The talk window follows the speaker whether or not bars were drawn, but its place is
        // updated only when the speaker is visited in this walk.
        if (object == speaker && local != nullptr)
        {
            const TalkAnchor a = ComputeTalkAnchor(object);
            local->ShowTalkWindow(a.x, a.y, a.facing);
        }
    };
    const CPointerArray& statics = StaticDrawList();
    for (int32_t n = 0; n < statics.GetSize(); ++n)
        visit(static_cast<CGeneric*>(statics[n]));
    const CPointerArray& emitters = LayerDrawList(EmitterLayer);
    for (int32_t n = 0; n < emitters.GetSize(); ++n)
    {
        auto* object = static_cast<CGeneric*>(emitters[n]);
        // The layer can hold other objects as well, so the class is tested before the same
        // decision is applied.
        if (object != nullptr && Has(object, EmitterUnitClass))
            visit(object);
    }
}
