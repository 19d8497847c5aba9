/*
 * Turns a fatal signal into a text crash report, then ends the process with that same signal.
 * Install prepares the report header and the calling thread's alternate stack, then hooks the
 * signals in kSignals. OnFatalSignal maps the signal to a Windows exception code and sends the
 * description, registers, call stack and module list to CrashReportFile in turn, and EndWithSignal
 * restores the default action. An alternate stack belongs to one thread, so other threads need
 * their own PrepareThread call.
 */
#include "platform/CrashHandler.h"

#include "platform/CrashReportFile.h"
#include "platform/SafeText.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform
{

namespace
{

// The handler runs on this stack because a thread that has overflowed its own has no room left for
// it.
constexpr size_t kAltStackSize = 256 * 1024;
// How far from the stack pointer, on either side, a SIGSEGV address still counts as a stack
// overflow.
constexpr uintptr_t kStackFaultWindow = 64 * 1024;

// What abort() reports; it has no symbolic name in the list below.
constexpr uint32_t kFatalAppExit = 0x40000015;

struct CodeName
{
    uint32_t code;
    const char* name;
};

constexpr CodeName kCodeNames[] = {
    {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},     {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0x80000003, "EXCEPTION_BREAKPOINT"},           {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"}, {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},   {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091, "EXCEPTION_FLT_OVERFLOW"},         {0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},        {0x80000001, "EXCEPTION_GUARD_PAGE"},
    {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},  {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},   {0xC0000095, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000026, "EXCEPTION_INVALID_DISPOSITION"},  {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},     {0x80000004, "EXCEPTION_SINGLE_STEP"},
    {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
};

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};

// Both flags are read or written around signal handling, where volatile sig_atomic_t guarantees
// that a handler sees no half-written value.
volatile sig_atomic_t g_installed = 0;
volatile sig_atomic_t g_reporting = 0;

void RegisterLine(SafeText& line, const char* name, uint64_t value, bool last)
{
    line.Append(name).Append(" = 0x").AppendHex(value, 16);
    line.Append(last ? "\r\n" : " ");
}

void WriteRegisters([[maybe_unused]] const ucontext_t* context)
{
#if defined(__x86_64__)
    const greg_t* r = context->uc_mcontext.gregs;
    auto g = [&](int index)
    {
        // greg_t is signed; the cast keeps the bits and lets them print as an unsigned number.
        return static_cast<uint64_t>(r[index]);
    };
    SafeText line;
    line.Append("Registers: ");
    RegisterLine(line, "RAX", g(REG_RAX), false);
    RegisterLine(line, "RBX", g(REG_RBX), false);
    RegisterLine(line, "RCX", g(REG_RCX), false);
    RegisterLine(line, "RDX", g(REG_RDX), true);
    line.Append("Registers: ");
    RegisterLine(line, "RSI", g(REG_RSI), false);
    RegisterLine(line, "RDI", g(REG_RDI), false);
    RegisterLine(line, "RBP", g(REG_RBP), false);
    RegisterLine(line, "RSP", g(REG_RSP), true);
    line.Append("Registers: ");
    RegisterLine(line, "R8 ", g(REG_R8), false);
    RegisterLine(line, "R9 ", g(REG_R9), false);
    RegisterLine(line, "R10", g(REG_R10), false);
    RegisterLine(line, "R11", g(REG_R11), true);
    line.Append("Registers: ");
    RegisterLine(line, "R12", g(REG_R12), false);
    RegisterLine(line, "R13", g(REG_R13), false);
    RegisterLine(line, "R14", g(REG_R14), false);
    RegisterLine(line, "R15", g(REG_R15), true);
    CrashReportFile::Write(line);
    // CS, GS and FS share one word of the context, 16 bits each.
    uint64_t segments = g(REG_CSGSFS);
    // The line still holds the sixteen registers already written, so it is emptied before reuse.
    line.Clear();
    line.Append("Registers: RIP = 0x").AppendHex(g(REG_RIP), 16);
    line.Append(" CS  = 0x").AppendHex(segments & 0xFFFF, 4);
    line.Append(" FS  = 0x").AppendHex((segments >> 32) & 0xFFFF, 4);
    line.Append(" GS  = 0x").AppendHex((segments >> 16) & 0xFFFF, 4);
    line.Append(" Flg = 0x").AppendHex(g(REG_EFL), 8).Append("\r\n");
    CrashReportFile::Write(line);
#endif
}

// An answer of 0 means the address is unknown; OnFatalSignal tests for it before using the value.
uintptr_t InstructionAddress([[maybe_unused]] const ucontext_t* context)
{
#if defined(__x86_64__)
    return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
#else
    return 0;
#endif
}

uintptr_t StackAddress([[maybe_unused]] const ucontext_t* context)
{
#if defined(__x86_64__)
    return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
#else
    return 0;
#endif
}

void EndWithSignal(int signal)
{
    // The default action has to be in place before the raise, or the pending signal would enter
    // OnFatalSignal again.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // Blocked while the handler runs: delivered, now with the default action, as soon as the handler returns
    // (a fault that returns would also repeat its instruction).
    raise(signal);
}

void OnFatalSignal(int signal, siginfo_t* info, void* rawContext)
{
    // The signal being handled is blocked in its own thread, so this branch is reached by a
    // different signal of kSignals or from another thread. The flag is never cleared.
    if (g_reporting != 0)
    {
        // A fault while reporting: give up the report rather than loop.
        EndWithSignal(signal);
        return;
    }
    g_reporting = 1;
    const auto* context = static_cast<const ucontext_t*>(rawContext);
    uintptr_t pc = InstructionAddress(context);
    uintptr_t sp = StackAddress(context);
    auto faultAddress = reinterpret_cast<uintptr_t>(info->si_addr);
    // With sp at 0x7FFF0000, faults from 0x7FFE0000 to 0x80000000 count as near. The window is
    // added on both sides instead of subtracted, so a null fault address does not wrap around.
    bool nearStack = signal == SIGSEGV && sp != 0 && faultAddress + kStackFaultWindow >= sp &&
                     faultAddress <= sp + kStackFaultWindow;
    uint32_t code = CrashHandler::ExceptionCode(signal, info->si_code, nearStack);
    const char* name = CrashHandler::ExceptionName(code);

    SafeText line;
    line.Append("Unhandled Exception\r\n  Code: ").AppendHex(code).Append("\r\n");
    // SIGABRT ends in the second branch, since kFatalAppExit is not in kCodeNames.
    if (name != nullptr)
        line.Append("  Description: ").Append(name).Append("\r\n");
    else
        line.Append("  Description unavailable\r\n");
    line.Append("Exception address: 0x").AppendHex(pc, 8).Append("\r\n");
    // For these two signals si_addr is the memory address accessed; for SIGFPE and SIGILL it is
    // the instruction, which is already printed.
    if (signal == SIGSEGV || signal == SIGBUS)
        line.Append("Fault address: 0x").AppendHex(faultAddress, 8).Append("\r\n");
    CrashReportFile::Write(line);
    WriteRegisters(context);
    CrashReportFile::Write("\r\nCall stack:\r\n");
    CrashReportFile::Write(CrashReportFile::kSeparator);

    void* frames[CrashReportFile::kMaxFrames];
    int count = backtrace(frames, CrashReportFile::kMaxFrames);
    // The unwinder sees this handler's own frames first: the walk starts at the faulting instruction.
    int first = count;
    for (int i = 0; i < count; ++i)
    {
        if (reinterpret_cast<uintptr_t>(frames[i]) == pc)
        {
            first = i;
            break;
        }
    }
    // Without a match the frames may be the handler's own, so only the faulting instruction is
    // listed. If pc is unknown as well, the other branch passes a length of 0.
    if (first == count && pc != 0)
    {
        void* faulting = reinterpret_cast<void*>(pc);
        CrashReportFile::WriteCallStack(&faulting, 1);
    }
    else
    {
        CrashReportFile::WriteCallStack(frames + first, count - first);
    }
    CrashReportFile::Write(CrashReportFile::kSeparator);
    CrashReportFile::Write("Loaded modules:\r\n");
    CrashReportFile::WriteLoadedModules();
    CrashReportFile::Write(CrashReportFile::kSeparator);
    EndWithSignal(signal);
}

} // namespace

// Each code returned here except kFatalAppExit has an entry in kCodeNames; a new one needs an
// entry too, or the report says that no description is available.
uint32_t CrashHandler::ExceptionCode(int signal, int code, bool faultNearStack)
{
    switch (signal)
    {
        case SIGSEGV:
            return faultNearStack ? 0xC00000FD : 0xC0000005;
        case SIGBUS:
            return code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
        case SIGFPE:
            switch (code)
            {
                case FPE_INTDIV:
                    return 0xC0000094;
                case FPE_INTOVF:
                    return 0xC0000095;
                case FPE_FLTDIV:
                    return 0xC000008E;
                case FPE_FLTOVF:
                    return 0xC0000091;
                case FPE_FLTUND:
                    return 0xC0000093;
                case FPE_FLTRES:
                    return 0xC000008F;
                case FPE_FLTSUB:
                    return 0xC000008C;
                // FPE_FLTINV and unlisted codes are reported as an invalid operation.
                default:
                    return 0xC0000090;
            }
        case SIGILL:
            return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
        case SIGTRAP:
            return code == TRAP_TRACE ? 0x80000004 : 0x80000003;
        default:
            return kFatalAppExit;
    }
}

// Returns a string literal, so nothing is allocated inside the signal handler and the caller frees
// nothing.
const char* CrashHandler::ExceptionName(uint32_t code)
{
    for (const CodeName& entry : kCodeNames)
        if (entry.code == code)
            return entry.name;
    return nullptr;
}

void CrashHandler::PrepareThread()
{
    stack_t current = {};
    // A large enough stack is kept, so repeated calls on a thread map nothing new; a smaller one
    // is replaced.
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= kAltStackSize)
        return;
    void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Failure is silent: without an alternate stack the handler runs on the thread's normal one.
    if (memory == MAP_FAILED)
        return;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, nullptr) != 0)
        munmap(memory, kAltStackSize);
    // The stack stays for the life of the thread (and is not freed with it: the signal may still need it).
}

void CrashHandler::Install()
{
    if (g_installed != 0)
        return;
    // Header and stack come before the hooks, so a signal arriving right after the first sigaction
    // finds both prepared.
    CrashReportFile::PrepareHeader();
    PrepareThread();
    struct sigaction action = {};
    action.sa_sigaction = OnFatalSignal;
    // SA_SIGINFO supplies the fault details and register context, and SA_ONSTACK selects the
    // alternate stack.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
    g_installed = 1;
}

void CrashHandler::AbortWithoutReport()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // With the default action back, abort ends the process without passing through OnFatalSignal.
    // The other signals stay hooked.
    sigaction(SIGABRT, &action, nullptr);
    std::abort();
}

bool CrashHandler::IsInstalled()
{
    return g_installed != 0;
}

} // namespace platform
