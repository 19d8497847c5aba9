#pragma once

// What the probe modules of the development data write into a run's trace, and the files their sections must equal.
#include "platform/Environment.h"
#include "tests/support/GameRuns.h"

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

} // namespace testsupport
