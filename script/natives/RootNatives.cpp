#include "script/natives/RootNatives.h"

#include "app/state/GameFlowValues.h"
#include "core/GameRandom.h"
#include "script/runtime/NativeFunction.h"

#include <algorithm>
#include <cstdint>

namespace
{

// The tag with which Random draws from random stream 1.
constexpr int32_t kRandomTag = 2177;

int32_t GetGameTick()
{
    return static_cast<int32_t>(g_nGameTick.load());
}

int32_t IsRPGGame()
{
    return g_bRPGGame.load();
}

void Ignore(uint32_t) {}

} // namespace

namespace rootnatives
{

// The larger of the two distances along the axes.
int32_t GetDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int64_t dx = static_cast<int64_t>(x1) - x2;
    const int64_t dy = static_cast<int64_t>(y1) - y2;
    const int64_t distance = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    return static_cast<int32_t>(std::min<int64_t>(distance, INT32_MAX));
}

// The square root truncated to an integer, in integers so that every peer computes the same; 0 below 0.
int32_t Sqrt(int32_t x)
{
    if (x <= 0)
    {
        return 0;
    }
    uint32_t root = 0;
    for (uint32_t bit = 1u << 15; bit != 0; bit >>= 1)
    {
        const uint32_t candidate = root | bit;
        if (static_cast<uint64_t>(candidate) * candidate <= static_cast<uint64_t>(x))
        {
            root = candidate;
        }
    }
    return static_cast<int32_t>(root);
}

// 0 to n - 1 from random stream 1; 0 without drawing for n <= 0.
int32_t Random(int32_t n)
{
    if (n <= 0)
    {
        return 0;
    }
    return GameRand1(kRandomTag) % n;
}

} // namespace rootnatives

void BindRootNatives(CNativeTable& table)
{
    BindNative<&rootnatives::GetDistance>(table, "ScriptRoot", "GetDistance", "int,int,int,int");
    BindNative<&rootnatives::Sqrt>(table, "ScriptRoot", "Sqrt", "int");
    BindNative<&rootnatives::Random>(table, "ScriptRoot", "Random", "int");
    BindNative<&GetGameTick>(table, "ScriptRoot", "GetGameTick", "");
    BindNative<&IsRPGGame>(table, "ScriptRoot", "IsRPGGame", "");
    for (const char* type : {"string", "int", "ScriptGameObject", "ScriptUnit", "Class7"})
    {
        BindNative<&Ignore>(table, "ScriptRoot", "Ignore", type);
    }
}
