/*
 * Times the sections of the renderer with scoped objects: constructing a CFrameTimer notes the
 * cycle counter, and Stop or the destructor adds the elapsed cycles to one accumulator of a shared
 * FrameTimers. One name table serves both the registration in CTimerTable and the search for a
 * name by address. The optional observer hears of a section as it starts.
 */
#include "graphics/frame/FrameTimers.h"

#include "core/CCycleCounter.h"
#include "core/CTimerTable.h"

#include <iterator>

namespace
{

FrameTimerObserver g_observer = nullptr;

struct NamedTimer
{
    uint64_t FrameTimers::*timer;
    const char* name;
};

// Registration follows this order and gives the parent to the last entry alone, so a new timer
// goes in before selectScreen.
constexpr NamedTimer Names[] = {
    {&FrameTimers::drawInterface, "GraphDrawInterface"},
    {&FrameTimers::drawTerrain, "GraphDrawTerrain"},
    {&FrameTimers::collectObjects, "GraphCollectObjects"},
    {&FrameTimers::prepareWater, "GraphPrepareWater"},
    {&FrameTimers::drawWater, "GraphDrawWater"},
    {&FrameTimers::drawShadows, "GraphDrawShadows"},
    {&FrameTimers::drawHeadLightBeams, "GraphDrawHeadLightBeams"},
    {&FrameTimers::drawStatics, "GraphDrawStatics"},
    {&FrameTimers::drawCollectedTriangles, "GraphDrawCollectedTriangles"},
    {&FrameTimers::drawDynamics, "GraphDrawDynamics"},
    {&FrameTimers::drawBoxes, "GraphDrawBoxes"},
    {&FrameTimers::drawTunnels2, "GraphDrawTunnels2"},
    {&FrameTimers::drawRain, "GraphDrawRain"},
    {&FrameTimers::drawSnow, "GraphDrawSnow"},
    {&FrameTimers::drawCursor, "GraphDrawCursor"},
    {&FrameTimers::startToEnd, "GraphStartToEnd"},
    {&FrameTimers::end, "GraphEnd"},
    {&FrameTimers::drawDisplay, "GraphDrawDisplay"},
    {&FrameTimers::checkView, "GraphCheckView"},
    {&FrameTimers::selectScreen, "GraphSelectScreen"},
};

} // namespace

FrameTimers& GetFrameTimers()
{
    static FrameTimers timers;
    return timers;
}

void RegisterFrameTimers(uint64_t* parent)
{
    FrameTimers& timers = GetFrameTimers();
    CTimerTable& table = CTimerTable::Instance();
    const int32_t last = static_cast<int32_t>(std::size(Names)) - 1;
    for (int32_t i = 0; i < last; ++i)
        table.Register(Names[i].name, &(timers.*Names[i].timer));
    table.RegisterWithParent(Names[last].name, &(timers.*Names[last].timer), parent);
}

const char* GetFrameTimerName(const uint64_t* timer)
{
    const FrameTimers& timers = GetFrameTimers();
    for (const NamedTimer& named : Names)
    {
        // Addresses are compared, not values, so a timer inside a copy of FrameTimers is not
        // found.
        if (&(timers.*named.timer) == timer)
            return named.name;
    }
    return nullptr;
}

void SetFrameTimerObserver(FrameTimerObserver observer)
{
    g_observer = observer;
}

CFrameTimer::CFrameTimer(uint64_t& timer) : m_timer(&timer)
{
    // The observer and the count come before the counter is read, which keeps their cost out of
    // the section.
    if (g_observer != nullptr)
        g_observer(m_timer);
    CTimerTable::CountMeasurement();
    m_begin = ReadTimeStampCounter();
}

CFrameTimer::~CFrameTimer()
{
    Stop();
}

void CFrameTimer::Stop()
{
    // A null timer marks a section already ended, so the destructor adds nothing more after an
    // early Stop.
    if (m_timer == nullptr)
        return;
    CTimerTable::Add(*m_timer, ReadTimeStampCounter() - m_begin);
    m_timer = nullptr;
}
