/*
 * Console commands that show, change or draw over the current world, and their registration. A
 * handler looks the world up when it is called and answers 0 when there is none, so nothing here
 * holds on to a world between calls. The picture commands write into the level tags, while the
 * path test uses the route scratch layer twice: first for the search's costs, then for the cells
 * of the route found. The two commands that take cells read their text through the same scanner
 * and answer -1 when it does not hold four numbers.
 */
#include "world/WorldConsoleCommands.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CCycleCounter.h"
#include "core/ConsoleNames.h"
#include "objects/CircleTables.h"
#include "objects/placement/TunnelLines.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"
#include "world/WorldTimers.h"
#include "world/route/CellPath.h"
#include "world/route/CellSearch.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace
{

// The overlay variable's help text spells out the last value (17), so it has to change together
// with this count.
constexpr int32_t OverlayCount = 18;
constexpr int32_t MaxWalkSteps = 1000;
constexpr int32_t PictureRadius = circletables::MaxRadius;
constexpr int32_t PictureShades = 15;

// What the path test's unit pays: by cell type (8 to 15 impassable), and by occupancy (the first eight entries of
// its mask table, 255 read as impassable).
constexpr uint16_t PathTestTerrain[16] = {4, 5, 3, 3, 3, 3, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t PathTestMasks[16] = {0, 0, 64, 0, 0, 1, 0, 16, 255, 255, 255, 255, 255, 255, 0, 0};

// Written by the console through the pointer registered below and by callers of
// CellOverlaySelector through its reference; the range 0..17 is set on the console variable only.
int32_t s_overlay = 0;

// A signed decimal number after any blanks, cut to the 32-bit range; false when there is none.
bool ScanNumber(const char*& p, int32_t& out)
{
    // The blanks stay consumed even when no number follows; a sign without a digit is not
    // consumed, and out keeps its old value.
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* q = p;
    const bool negative = *q == '-';
    if (*q == '-' || *q == '+')
        ++q;
    if (*q < '0' || *q > '9')
        return false;
    // Capping at INT32_MAX + 1 after every digit keeps the 64-bit value from overflowing on long
    // input and still lets a negative number reach INT32_MIN: "-99999999999" gives -2147483648,
    // "99999999999" gives 2147483647.
    int64_t value = 0;
    for (; *q >= '0' && *q <= '9'; ++q)
        value = std::min<int64_t>(value * 10 + (*q - '0'), int64_t{INT32_MAX} + 1);
    value = negative ? -value : std::min<int64_t>(value, INT32_MAX);
    out = static_cast<int32_t>(value);
    p = q;
    return true;
}

// "%d, %d %d, %d": how many of the four numbers were read before the text stopped matching.
int32_t ScanTwoCells(const char* text, int32_t (&v)[4])
{
    const char* p = text;
    for (int32_t n = 0; n < 4; ++n)
    {
        if (!ScanNumber(p, v[n]))
            return n;
        // A comma must follow the first and third number directly, while blanks after it are
        // skipped by the next scan: "5, 6 7, 8" gives 4, but "5 ,6" stops at 1.
        if (n % 2 == 0)
        {
            if (*p != ',')
                return n + 1;
            ++p;
        }
    }
    return 4;
}

// Tags level 0 only and drops cells outside the cell space, so the pictures may reach past its
// edge.
void SetLevelTag(int32_t x, int32_t y, uint16_t value)
{
    if (IsCellInside(x, y))
        CellLayers().levelTag[0][CellIndex(x, y)] = value;
}

void CentreOf(const CW& world, int32_t& cx, int32_t& cy)
{
    cx = (world.m_rect.left + world.m_rect.right) / 2;
    cy = (world.m_rect.top + world.m_rect.bottom) / 2;
}

// The frame of the map's border: rows and columns at the border's distance from the map's edges get the search's
// edge value (cells outside the cell space are left out).
void MarkBorderFrame(const CW& world)
{
    uint16_t* scratch = CellLayers().routeScratch;
    const int32_t b = world.m_nBorder;
    const int32_t left = world.m_rect.left;
    const int32_t top = world.m_rect.top;
    const int32_t w = world.m_rect.right - left;
    const int32_t h = world.m_rect.bottom - top;
    auto mark = [scratch](int32_t x, int32_t y)
    {
        if (IsCellInside(x, y))
            scratch[CellIndex(x, y)] = route::ScratchEdge;
    };
    // The marked lines run the full extent of the map and cross near its corners. With left 0,
    // width 100 and border 5 the columns are 5 and 95.
    for (int32_t x = 0; x < w; ++x)
    {
        mark(left + x, top + b);
        mark(left + x, top + h - b);
    }
    for (int32_t y = 0; y <= h; ++y)
    {
        mark(left + b, top + y);
        mark(left + w - b, top + y);
    }
}

// Whether the level-0 link from a cell to its neighbour in a direction of the walk is open.
bool IsLinkOpen(int32_t x, int32_t y, int32_t direction)
{
    // Directions are up, right, down, left, then upper left, upper right, lower right, lower left;
    // WalkDown's tables must keep the same order.
    static constexpr int32_t Dx[8] = {0, 1, 0, -1, -1, 1, 1, -1};
    static constexpr int32_t Dy[8] = {-1, 0, 1, 0, -1, -1, 1, 1};
    // The cell whose word holds the link (relative to the cell) and the bit.
    static constexpr int32_t HolderDx[8] = {0, 1, 0, 0, 0, 0, 1, -1};
    // Each link is stored once, in one of its two cells: bit 4 leads up, 5 left, 6 to the upper
    // left, 7 to the upper right. The other four directions read the neighbour's word: going right
    // (1) tests bit 5 of the cell to the right.
    static constexpr int32_t HolderDy[8] = {0, 0, 1, 0, 0, 0, 1, 1};
    static constexpr int32_t Bit[8] = {4, 5, 4, 5, 6, 7, 6, 7};
    const int32_t hx = x + HolderDx[direction];
    const int32_t hy = y + HolderDy[direction];
    // WalkDown reads the neighbour's cost without a bounds test of its own, so this one must come
    // first.
    if (!IsCellInside(x + Dx[direction], y + Dy[direction]) || !IsCellInside(hx, hy))
        return false;
    return (CellLayers().cellWord[CellIndex(hx, hy)] & (1u << Bit[direction])) != 0;
}

// The walk down the search's costs from a cell: at most MaxWalkSteps cells, ending at cost 0 or at the goal.
std::vector<std::pair<int32_t, int32_t>> WalkDown(int32_t x, int32_t y, int32_t gx, int32_t gy)
{
    static constexpr int32_t Dx[8] = {0, 1, 0, -1, -1, 1, 1, -1};
    static constexpr int32_t Dy[8] = {-1, 0, 1, 0, -1, -1, 1, 1};
    const uint16_t* scratch = CellLayers().routeScratch;
    std::vector<std::pair<int32_t, int32_t>> points;
    for (int32_t step = 0; step < MaxWalkSteps && IsCellInside(x, y); ++step)
    {
        const uint16_t here = scratch[CellIndex(x, y)];
        int32_t best = -1;
        // Starting from the cell's own cost and asking for strictly less makes every step go down,
        // so no cell is visited twice. Among equal neighbours the first direction wins, which puts
        // straight steps before diagonal ones.
        uint16_t bestValue = here;
        for (int32_t d = 0; d < 8; ++d)
        {
            if (!IsLinkOpen(x, y, d))
                continue;
            const uint16_t value = scratch[CellIndex(x + Dx[d], y + Dy[d])];
            if (value < bestValue)
            {
                bestValue = value;
                best = d;
            }
        }
        if (best < 0)
            break;
        x += Dx[best];
        y += Dy[best];
        // The start cell itself is not in the list, which is empty when no open neighbour is
        // cheaper.
        points.emplace_back(x, y);
        if (bestValue == 0 || (x == gx && y == gy))
            break;
    }
    return points;
}

} // namespace

int32_t& CellOverlaySelector()
{
    return s_overlay;
}

int32_t ConsoleWorldFlags(int32_t value)
{
    CW* world = CGame::GetCurrentWorld();
    if (world == nullptr)
        return 0;
    // A negative value only shows the flags, so bit 31 cannot be set from here. The minimap is
    // redrawn only when it is attached to this very world.
    if (value >= 0)
    {
        world->m_dwFlags = static_cast<uint32_t>(value);
        if (MiniMapGetWorld() == world)
            MiniMapRedrawRect(-1, -1, -1, -1, -1, 1);
    }
    return static_cast<int32_t>(world->m_dwFlags);
}

namespace
{

// Shared by the shade step and the border, with the field chosen by member pointer. Since 0 means
// show, neither can be set to 0 here; any other value is stored as given and the world recomputed.
int32_t SetAndRecompute(int32_t CW::*field, int32_t value)
{
    CW* world = CGame::GetCurrentWorld();
    if (world == nullptr)
        return 0;
    if (value != 0)
    {
        world->*field = value;
        RecomputeWorlds(world, 0, 0);
    }
    return world->*field;
}

} // namespace

int32_t ConsoleWorldShadeStep(int32_t value)
{
    return SetAndRecompute(&CW::m_nShadeStep, value);
}

int32_t ConsoleWorldBorder(int32_t value)
{
    return SetAndRecompute(&CW::m_nBorder, value);
}

int32_t ConsoleMakeSquare()
{
    CW* world = CGame::GetCurrentWorld();
    return world != nullptr ? world->ExtendToSquare() : 0;
}

int32_t ConsoleWorldPlayers()
{
    CW* world = CGame::GetCurrentWorld();
    CConsole* console = CConsole::GetInstance();
    if (world == nullptr || console == nullptr)
        return 0;
    // Start cells are stored relative to the map rectangle's corner, so the corner is added to
    // print cell positions.
    for (int32_t n = 0; n < CLevelInfo::MaxPlayers; ++n)
    {
        const SLevelPlayer& player = world->m_LevelInfo.m_aPlayers[n];
        if ((player.dwFlags & CLevelInfo::PlayerStartSet) != 0)
            console->Print("Player 0x%02x - 0x%02x, 0x%02x\n", n, player.x + world->m_rect.left,
                           player.y + world->m_rect.top);
    }
    return 1;
}

int32_t ConsoleRingPicture()
{
    CW* world = CGame::GetCurrentWorld();
    if (world == nullptr)
        return 0;
    int32_t cx = 0;
    int32_t cy = 0;
    CentreOf(*world, cx, cy);
    const CShort3Array& rings = circletables::GetRingOffsets();
    for (int32_t r = PictureRadius; r >= 0; --r)
    {
        for (int32_t i = 0; i < rings.GetSize(); ++i)
        {
            const CShort3& entry = rings[i];
            // The entry's z is its ring and x, y its offset from the centre. The shade runs from 1
            // to 15 and is never 0: ring 14 gets 15, ring 15 gets 1 again.
            if (entry.z == r)
                SetLevelTag(cx + entry.x, cy + entry.y, static_cast<uint16_t>(r % PictureShades + 1));
        }
    }
    return 1;
}

int32_t ConsoleDiscPicture()
{
    CW* world = CGame::GetCurrentWorld();
    if (world == nullptr)
        return 0;
    int32_t cx = 0;
    int32_t cy = 0;
    CentreOf(*world, cx, cy);
    // The largest disc goes first and each smaller one is painted over it, leaving nested bands;
    // in the other order the large discs would cover the small ones.
    for (int32_t c = PictureRadius; c >= 0; --c)
    {
        for (int32_t j = -c; j <= c; ++j)
        {
            // This start value is an empty span: a row left unset draws nothing.
            int32_t left = 0;
            int32_t right = -1;
            circletables::GetCircleSpan(c, j, left, right);
            // The table's columns have RowOffset added; taking it off gives offsets from the
            // centre, which are then cut to the disc's own radius.
            const int32_t x0 = std::max(cx + left - circletables::RowOffset, cx - c);
            const int32_t x1 = std::min(cx + right - circletables::RowOffset, cx + c);
            for (int32_t x = x0; x <= x1; ++x)
                SetLevelTag(x, cy + j, static_cast<uint16_t>(c % PictureShades + 1));
        }
    }
    return 1;
}

// Answers 1 when a route was found, -2 when the search gives cost 0, -1 for bad text and 0 without
// a world. Whatever the scratch layer held before is lost, and after -2 it keeps what the search
// left there.
int32_t ConsolePathTest(const char* text)
{
    int32_t v[4] = {};
    if (text == nullptr || ScanTwoCells(text, v) < 4)
        return -1;
    CW* world = CGame::GetCurrentWorld();
    if (world == nullptr)
        return 0;
    CCellLayers& layers = CellLayers();
    // The whole layer is reset before the border is marked, as the fill would wipe the frame out.
    std::fill(std::begin(layers.routeScratch), std::end(layers.routeScratch), route::ScratchOpen);
    MarkBorderFrame(*world);
    uint16_t occupancy[8];
    // 255 is widened to all sixteen bits, since a plain conversion would give 0x00FF.
    for (int32_t i = 0; i < 8; ++i)
        occupancy[i] = PathTestMasks[i] == 255 ? 0xFFFF : PathTestMasks[i];
    const uint64_t start = ReadTimeStampCounter();
    const uint32_t cost = route::FindPath(v[0], v[1], v[2], v[3], 0, PathTestTerrain, occupancy, 0);
    GetWorldTimers().pathTest += ReadTimeStampCounter() - start;
    if (cost == 0)
        return -2;
    // The walk reads the costs from the scratch layer, so it must finish before the layer is
    // cleared for the marks. Its points all lie inside the cell space and can be indexed directly.
    const auto points = WalkDown(v[0], v[1], v[2], v[3]);
    std::fill(std::begin(layers.routeScratch), std::end(layers.routeScratch), 0);
    for (const auto& [x, y] : points)
        ++layers.routeScratch[CellIndex(x, y)];
    return 1;
}

// Answers 1 when something was dug, -1 for bad text, 0 without a world, and -2 both outside the
// editor and when the dig yields 0.
int32_t ConsoleDigTunnel(const char* text)
{
    int32_t v[4] = {};
    if (text == nullptr || ScanTwoCells(text, v) < 4)
        return -1;
    if (CGame::GetCurrentWorld() == nullptr)
        return 0;
    // The level being edited changes; a running game never digs this way.
    if (g_nGameState != GameStateEditor)
        return -2;
    // ScanTwoCells does not tell where it stopped, so the text is read again past its four
    // numbers. A missing fifth number leaves wide at 0: "3, 4 9, 4" takes the simple dig, "3, 4 9,
    // 4 1" the other.
    int32_t wide = 0;
    const char* rest = text;
    for (int32_t n = 0; n < 4; ++n)
    {
        int32_t skip = 0;
        while (*rest == ',' || *rest == ' ' || *rest == '\t')
            ++rest;
        ScanNumber(rest, skip);
    }
    ScanNumber(rest, wide);
    const int32_t dug = wide != 0 ? tunnellines::DigTunnelLine(v[0], v[1], v[2], v[3], 0)
                                  : tunnellines::DigTunnelLineSimple(v[0], v[1], v[2], v[3], 0);
    return dug != 0 ? 1 : -2;
}

void RegisterWorldConsoleCommands()
{
    struct Entry
    {
        const char* name;
        CConsoleVar::RetIntIntCommand handler;
        const char* help;
    };
    // These are commands rather than plain variables because their values live in whichever world
    // is current when they are called.
    for (const Entry& e : {Entry{ConsoleNames::WorldFlags, &ConsoleWorldFlags, "The current world's flag word."},
                           Entry{ConsoleNames::WorldShadeStep, &ConsoleWorldShadeStep,
                                 "The current world's shade step (0 only shows it)."},
                           Entry{ConsoleNames::WorldBorder, &ConsoleWorldBorder,
                                 "The current world's border in cells (0 only shows it)."}})
    {
        CConsoleVar variable;
        variable.InitCommandRetIntInt(e.name, e.handler).SetHelp(e.help);
        RegisterConsoleVar(variable);
    }
    CConsoleVar overlay;
    // The console keeps working on s_overlay by address, which needs its static lifetime. Only
    // this variable and the player list are opened to scripts.
    overlay.InitInt(ConsoleNames::WorldOverlay, &s_overlay)
        .SetRange(0, OverlayCount - 1)
        .SetDefault(0)
        .SetHelp("The value the terrain colours every cell by (0..17).")
        .AllowInScripts();
    RegisterConsoleVar(overlay);
    CConsoleVar square;
    square.InitCommandRetInt(ConsoleNames::WorldMakeSquare, &ConsoleMakeSquare)
        .SetHelp("Grows a map narrower than tall into a square (level editor).");
    RegisterConsoleVar(square);
    CConsoleVar players;
    players.InitCommandRetInt(ConsoleNames::WorldPlayers, &ConsoleWorldPlayers)
        .SetHelp("Lists the start cells of the level's players.")
        .AllowInScripts();
    RegisterConsoleVar(players);
    CConsoleVar rings;
    rings.InitCommandRetInt(ConsoleNames::WorldRingPicture, &ConsoleRingPicture)
        .SetHelp("Draws the search rings into the level tags around the map's centre.");
    RegisterConsoleVar(rings);
    CConsoleVar discs;
    discs.InitCommandRetInt(ConsoleNames::WorldDiscPicture, &ConsoleDiscPicture)
        .SetHelp("Draws the search discs into the level tags around the map's centre.");
    RegisterConsoleVar(discs);
    CConsoleVar path;
    path.InitCommandRetIntStr(ConsoleNames::WorldPathTest, &ConsolePathTest)
        .SetHelp("\"x1, y1 x2, y2\": searches a route and marks it in the route scratch layer (overlay 6).");
    RegisterConsoleVar(path);
    CConsoleVar dig;
    dig.InitCommandRetIntStr(ConsoleNames::WorldDigTunnel, &ConsoleDigTunnel)
        .SetHelp("\"x1, y1 x2, y2 [wide]\": digs a tunnel line from a dug cell (level editor).");
    RegisterConsoleVar(dig);
}
