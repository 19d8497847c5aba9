#pragma once

#include "app/state/CGame.h"
#include "app/state/SaveHeader.h"
#include "core/CGuid.h"
#include "core/CStr.h"
#include "core/CSystemTime.h"
#include "core/GameRandom.h"
#include "tests/skirmish/DemoSkirmishFixture.h"
#include "tests/support/FakeSoundSink.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace demoskirmish
{

// The draws of the game's random streams as "stream:tag:result", while a scenario records them.
inline std::vector<std::string>& ScenarioDraws()
{
    static std::vector<std::string> draws;
    return draws;
}

inline void RecordScenarioDraw(int stream, int32_t tag, int32_t result)
{
    ScenarioDraws().push_back(std::to_string(stream) + ":" + std::to_string(tag) + ":" + std::to_string(result));
}

// The skirmish as a scenario plays it for thousands of ticks: sound sets stand ready while the game runs (a saved
// unit loads only with the sound set its type names), saves carry a fixed date, and the seed of random stream 6,
// which a run sets, is given back at the end.
class DemoScenario : public DemoSkirmish
{
protected:
    void SetUp() override
    {
        m_sound = std::make_unique<testsupport::FakeSoundSink>();
        SetSaveClock(&ScenarioClock);
        m_savedSeed = g_gameSeeds[6];
        DemoSkirmish::SetUp();
    }
    void TearDown() override
    {
        SetRandomTraceHook(nullptr);
        DemoSkirmish::TearDown();
        g_gameSeeds[6] = m_savedSeed;
        SetSaveClock(nullptr);
        m_sound.reset();
    }

    // Records every draw from here on into ScenarioDraws (emptied first); StopRecordingDraws answers them.
    static void RecordDraws()
    {
        ScenarioDraws().clear();
        SetRandomTraceHook(&RecordScenarioDraw);
    }
    static std::vector<std::string> StopRecordingDraws()
    {
        SetRandomTraceHook(nullptr);
        return ScenarioDraws();
    }

    // The computer players' cell distance: the longer axis and half the shorter.
    static int32_t CellDistance(int32_t dx, int32_t dy)
    {
        dx = std::abs(dx);
        dy = std::abs(dy);
        return std::max(dx, dy) + std::min(dx, dy) / 2;
    }

    // The running game saved as save number n: the file's bytes (none when the save failed).
    std::vector<uint8_t> SaveBytes(int32_t number)
    {
        const CStr name = MakeSaveName(number);
        const CGuid id;
        if (CGame::SaveGame(name, u"Scenario", 0, 0, &id, 0) != 1)
            return {};
        std::string path = (m_dir.Path() / "out").string() + "/";
        for (const char* c = name.c_str(); *c != '\0'; ++c)
            path += *c == '\\' ? '/' : *c;
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    static CSystemTime ScenarioClock()
    {
        CSystemTime time;
        time.year = 2026;
        time.month = 12;
        time.day = 18;
        return time;
    }

    std::unique_ptr<testsupport::FakeSoundSink> m_sound;
    uint32_t m_savedSeed = 0;
};

} // namespace demoskirmish
