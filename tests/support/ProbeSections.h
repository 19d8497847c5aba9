#pragma once

// What the probe modules of the development data write into a run's trace, and the files their sections must equal.
#include "platform/Environment.h"
#include "tests/support/GameRuns.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace testsupport
{

// Every section the probe `name` wrote, its "probe NAME begin" and "probe NAME end" lines included, one after the
// other, each line ending in LF.
inline std::string ProbeSections(const std::string& trace, const std::string& name)
{
    std::istringstream lines(trace);
    std::string sections;
    bool inside = false;
    for (std::string line; std::getline(lines, line);)
    {
        // The trace log ends its lines with CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "probe " + name + " begin")
            inside = true;
        if (inside)
            sections += line + "\n";
        if (line == "probe " + name + " end")
            inside = false;
    }
    return sections;
}

// The sections the probe `name` must write: tests/app/probes/NAME.expected of the source tree.
inline std::string ExpectedProbeSections(const std::string& name)
{
    const std::string source = platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".");
    return ReadText(source + "/tests/app/probes/" + name + ".expected");
}

// The console lines that start the mission with the seed for side 0 and let it run unpaced.
inline std::string UnpacedStart(const std::string& mission, uint32_t seed)
{
    return "Game.StartMission " + mission + " 0 " + std::to_string(seed) + "\nGame.Unpaced 1\n";
}

// The console line that runs the probe `name` `tick` ticks on, on `object` ("player 0", "unit 0 0"; empty: none).
inline std::string ProbeRunLine(uint32_t tick, const std::string& name, const std::string& object)
{
    return "Game.AtTick +" + std::to_string(tick) + " Script.Run Scripts\\Probes\\" + name + ".kco 1 " + object + "\n";
}

// Expects the sections the probe `name` wrote into the trace of the run `run` to equal its expected file.
inline void ExpectProbeSectionsAsFiled(const std::string& trace, const std::string& name, const std::string& run)
{
    const std::string sections = ProbeSections(trace, name);
    EXPECT_EQ(FirstDifferentLine(ExpectedProbeSections(name), sections), "")
        << "run " << run << ", probe " << name << " wrote:\n"
        << sections;
}

// Expects run a to have written at least `atLeast` regular hashes, run b the same hashes, and run c, which saved and
// loaded at once `saves` times, the same hashes too, each load giving the hash written before its save.
inline void ExpectHashesAgreeAcrossASave(const std::string& traceA, const std::string& traceB,
                                         const std::string& traceC, size_t atLeast, size_t saves = 1)
{
    const Hashes a = ReadHashes(traceA);
    ASSERT_GE(a.regular.size(), atLeast) << traceA;
    EXPECT_EQ(FirstDifference(a, ReadHashes(traceB)), "");
    const Hashes c = ReadHashes(traceC);
    ASSERT_EQ(c.afterLoad.size(), saves) << traceC;
    ASSERT_EQ(c.beforeSave.size(), saves) << traceC;
    for (size_t i = 0; i < saves; ++i)
        EXPECT_EQ(c.afterLoad[i], c.beforeSave[i]) << "load " << i + 1;
    EXPECT_EQ(FirstDifference(a, c), "");
}

} // namespace testsupport
