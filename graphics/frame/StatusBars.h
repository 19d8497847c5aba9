#pragma once

#include <cstdint>

class CGeneric;

// The status bars over units and buildings (magic, harvester load, hit points, experience stars, the building's
// hit points under a tower unit's rows, the group number), drawn from one texture atlas, and the talk anchor: where
// the current talk speaker's head is on the screen. GraphDrawStatusBars (ObjectPasses.h) runs them once per view.

// A texel rectangle of the bars texture (x1 and y1 inclusive, as painted).
struct StatusBarRecord
{
    int32_t x0;
    int32_t x1;
    int32_t y0;
    int32_t y1;
};

inline constexpr int32_t StatusBarRecordCount = 31;
inline constexpr int32_t StatusBarTextureSize = 256;
// The atlas: digits 0 to 9, the small-star strip, the progress icon, the big-star strip, an unused icon, then per
// bar row (hit points, magic, harvester load, building hit points) the high, middle and low fills and the empty
// part, and last the whole texture.
const StatusBarRecord& GetStatusBarRecord(int32_t index);
enum StatusBarAtlas : int32_t
{
    AtlasDigits = 0,
    AtlasSmallStars = 10,
    AtlasProgress = 11,
    AtlasBigStars = 12,
    AtlasHitPoints = 14,
    AtlasMagic = 18,
    AtlasLoad = 22,
    AtlasBuildingHitPoints = 26,
    AtlasWhole = 30,
};

// The type display flags that ask for bars: while selected or hovered, after damage or repair, always for enemies.
inline constexpr uint32_t BarsWhenSelected = 0x100 | 0x200;
inline constexpr uint32_t BarsWhenHurt = 0x400 | 0x800;
inline constexpr uint32_t BarsForEnemies = 0x1000 | 0x2000;

// The developer settings of the bars ("Graph.Bars*").
struct StatusBarSettings
{
    int32_t on = 1;
    // Recently damaged objects show bars (one of the "SetSelections" values), and recently repaired own objects.
    int32_t damage = 1;
    int32_t repair = 1;
    // How long, in game ticks, an object counts as recently damaged and as recently repaired.
    int32_t damageTicks = 60;
    int32_t repairTicks = 20;
    // Size factors of single-cell objects and of the others, and a factor of every bar beside the view's own scale
    // (half its width in pixels).
    float smallSize = 0.75f;
    float largeSize = 1.5f;
    float viewScale = 1.0f;
};
StatusBarSettings& GetStatusBarSettings();
// Back to the start values (graphics start).
void ResetStatusBarSettings();

// The bars of one object: nothing unless it is an enemy (then without its load and experience rows) or show is set.
void DrawObjectStatusBars(CGeneric* object, int32_t enemy, int32_t show);

// The distance measure of the bars' size: the largest of the three differences plus half the middle one plus a
// quarter of the smallest.
float StatusBarDistance(float dx, float dy, float dz);
// The share (0..1) of the way from the experience of a level (reached) to the next level's (next) that the points
// have gone; -1 when no progress is shown (points not above the level's, or two equal thresholds).
float ExperienceShare(int32_t points, int32_t reached, int32_t next);
// The same from the experience table's column, -1 at the highest level.
float ExperienceProgress(int32_t level, int32_t points, int32_t column);
// The screen point the talk display points at for a speaker and whether the speaker faces left on the screen.
struct TalkAnchor
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t facing = 0;
};
TalkAnchor ComputeTalkAnchor(CGeneric* speaker);
