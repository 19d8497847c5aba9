#pragma once

#include "core/ArrayTypes.h"
#include "core/CConsoleHistory.h"
#include "core/CConsoleHistoryStore.h"
#include "core/CConsoleSchedule.h"
#include "core/CConsoleVar.h"
#include "core/CStr.h"
#include "core/Format.h"

#include <cstdint>
#include <functional>
#include <memory>

class CStream;

// The developer console: the registered entries, the scheduled lines and the history of typed lines. It runs
// console lines typed by the user, read from ".con" scripts, queued by the scheduler or handed over by other
// parts of the engine; lines from level scripts run restricted to the entries marked for them.
class CConsole
{
public:
    enum : int32_t
    {
        MaxLineLength = 259,
        MaxScriptDepth = 16,
        // Script lines one top-level "@" line may run, nested scripts included: scripts that call themselves a few
        // times per line stay within the depth but would otherwise run for hours.
        MaxScriptLines = 100000,
        // Scheduled lines one tick may run; the rest wait for the next tick.
        MaxScheduledLinesPerTick = 4096,
        // Lines the schedule holds at most; a line beyond it is refused with a message, so lines that queue
        // themselves again and again cannot grow the queue without end.
        MaxScheduledLines = 65536
    };
    using Output = std::function<void(const char16_t* text)>;
    // Opens a script for reading as text; null when it cannot be opened. Without one, scripts are files of the
    // virtual file system.
    using FileOpener = std::function<std::unique_ptr<CStream>(const char* name)>;

    // The history is loaded from the store now and saved to it on every change; without a store it lasts for
    // the run only.
    explicit CConsole(std::unique_ptr<CConsoleHistoryStore> historyStore = nullptr);
    ~CConsole();
    CConsole(const CConsole&) = delete;
    CConsole& operator=(const CConsole&) = delete;

    // The process's console, set by the start-up; null before and after.
    static CConsole* GetInstance();
    static void SetInstance(CConsole* console);

    int SetOutput(Output output, const char* line = nullptr);
    void SetFileOpener(FileOpener opener);

    template <class... Args>
    int32_t Print(const char* format, const Args&... args)
    {
        if (!m_output)
            return 0;
        return PrintText(StrFormat(format, args...));
    }
    // Prints the text as it stands, cut to the longest line.
    int32_t PrintText(const CStr& text);

    // Runs one console line. Restricted lines (from level scripts) may use only entries marked for scripts and
    // cannot run console scripts; what they schedule runs restricted too.
    int32_t ExecuteLine(const char* line, int addToHistory, int echo, bool restricted = false);

    // The line as the history and the trace log may show it: the secret words of its entry (a password) become
    // "***". Lines of other entries stay as they are.
    CStr MaskSecrets(const char* line) const;

    int32_t AddEntry(const CConsoleVar& entry);
    int32_t FindEntry(const char* name) const;
    int32_t GetEntryCount() const { return m_entries.GetSize(); }
    const CConsoleVar& GetEntry(int32_t index) const { return *m_entries[index]; }

    int32_t GetHistoryCount() const { return m_history.GetCount(); }
    const char* GetHistoryEntry(int32_t index) const { return m_history.GetEntry(index); }
    void LoadHistory();
    void SaveHistory();

    // Kind 0: tick is absolute; 1: counts from now; 2: counts from the last queued line.
    int32_t QueueTimed(uint32_t tick, int32_t interval, int32_t count, int32_t kind, const char* text,
                       bool restricted = false);
    // A negative tick advances the clock by one, any other value sets it. Answers 1 when a line left the queue.
    int32_t RunScheduled(int32_t tick);
    CConsoleSchedule& GetSchedule() { return m_schedule; }
    // True while a line of a console script, or a line the schedule runs, is executing (not a line typed now).
    bool RunsScriptLine() const { return m_scriptDepth > 0 || m_scheduledDepth > 0; }
    const CConsoleSchedule& GetSchedule() const { return m_schedule; }

private:
    int32_t RunScript(const char* name, int echo);
    int32_t ExecuteScheduledLine(const char* line, bool restricted);
    int32_t FindLineEntry(const char* buffer, int32_t& nameLength) const;

    COwnedArray<CConsoleVar> m_entries;
    CConsoleSchedule m_schedule;
    CConsoleHistory m_history;
    Output m_output;
    FileOpener m_opener;
    int32_t m_scriptDepth = 0;
    int32_t m_scheduledDepth = 0;    // scheduled lines executing now
    int32_t m_scriptLines = 0;       // lines run since the top-level script started
    bool m_scriptLinesSpent = false; // the top-level script ran out of lines: every script stops
    std::unique_ptr<CConsoleHistoryStore> m_historyStore;
};

// Registers the entry with the process's console: 1 when added, 0 for a duplicate name or no console.
int32_t RegisterConsoleVar(const CConsoleVar& entry);
