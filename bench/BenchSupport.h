#pragma once

#include <benchmark/benchmark.h>

#include <string>

// Every benchmark measures on data of its own, never on what happens to be installed beside it or in the user's
// home: its first call points the user and machine settings, the lock, the output and the XDG folders into a fresh
// folder of its own (removed when the program ends), so no settings file is read and no installed data path is
// found, and prints on standard error what data it uses.
namespace benchsupport
{

// Runs the program apart from the installation; data tells what it measures on ("none: ..." or the development
// data). Call first in main.
void RunApart(const char* program, const std::string& data);

// Writes the development data (make-devdata from the program's own folder) into the program's folder and makes its
// archives the machine-wide data path, as ./setup.sh installs them. Call after RunApart. The data folder, or empty
// (and a line on standard error) when make-devdata failed.
std::string MakeDevelopmentData();

// The program's own folder of RunApart.
const std::string& OwnFolder();

} // namespace benchsupport

// The main function of a Google Benchmark program that runs apart from the installation (see RunApart).
#define TARNHELVE_BENCHMARK_MAIN(data)                                                                                 \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        benchsupport::RunApart(argv[0], data);                                                                         \
        benchmark::Initialize(&argc, argv);                                                                            \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                                        \
            return 1;                                                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }                                                                                                                  \
    int main(int, char**)
