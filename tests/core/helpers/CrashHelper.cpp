// Faults on purpose so that tests can read the crash report it leaves. Usage: crash_helper <what>, where what is
// access, divide, overflow, assert, purevirtual or abort.
#include "core/CrashReport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// Built without the sanitizers' checks so that the fault itself reaches the handler.
[[gnu::noinline, gnu::no_sanitize("address", "undefined")]] void WriteTo(int* address)
{
    *reinterpret_cast<volatile int*>(address) = 1;
}

[[gnu::noinline, gnu::no_sanitize("undefined")]] int Divide(int a, int b)
{
    return a / b;
}

volatile int g_forever = 1;

[[gnu::noinline, gnu::no_sanitize("address", "undefined")]] int Recurse(int depth)
{
    volatile char block[512];
    block[0] = static_cast<char>(depth);
    if (g_forever == 0)
        return block[0];
    return Recurse(depth + 1) + block[0];
}

} // namespace

// Outside the anonymous namespace, so that the optimiser cannot know every class that overrides Run and drop the
// call of the pure function.
namespace crashhelper
{

volatile int g_result = 0;

struct Base
{
    Base() { Start(); }
    virtual ~Base() = default;
    virtual int Run() = 0;
    // Calls the pure function while the object is still only a Base, through a pointer the optimiser cannot see
    // through, so that it dispatches through the object's table in every build type.
    [[gnu::noinline]] void Start()
    {
        Base* volatile self = this;
        g_result = self->Run();
    }
};

struct Derived : Base
{
    int Run() override { return 1; }
};

} // namespace crashhelper

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    InstallCrashFilter();
    const char* what = argv[1];
    volatile int zero = 0;
    if (std::strcmp(what, "access") == 0)
        WriteTo(nullptr);
    else if (std::strcmp(what, "divide") == 0)
        std::printf("%d\n", Divide(7, zero));
    else if (std::strcmp(what, "assert") == 0)
        return ReportAssertion("Helper.cpp", 42, "value %d out of range", 7) == 1 ? 0 : 3;
    else if (std::strcmp(what, "purevirtual") == 0)
        crashhelper::Derived derived;
    else if (std::strcmp(what, "abort") == 0)
        std::abort();
    else if (std::strcmp(what, "overflow") == 0)
        return Recurse(0);
    return 4;
}
