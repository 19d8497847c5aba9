/*
 * Runs lines of text as commands or variable settings, whether typed, read from a script or queued
 * for a later tick. ExecuteLine is the centre: a line starting with '@' goes to RunScript, which
 * feeds the file's lines back into ExecuteLine, and a line with a time prefix goes through
 * ExecuteScheduledLine into the schedule. Other lines are matched against the registered entries
 * and executed. RunScheduled sends due lines through ExecuteLine again, with the restriction they
 * were queued with.
 */
#include "core/CConsole.h"

#include "core/CSWDFile.h"
#include "core/CStream.h"
#include "core/CWStr.h"
#include "core/ConsoleParsing.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "platform/Termination.h"

#include <cstring>

namespace
{

// Not owned: SetInstance only stores the pointer, and the destructor resets it.
CConsole* s_instance = nullptr;

// Cuts by bytes at MaxLineLength; the rest of a longer text is dropped without a message.
CStr CutLine(const char* text)
{
    size_t length = std::strlen(text);
    if (length > static_cast<size_t>(CConsole::MaxLineLength))
        length = CConsole::MaxLineLength;
    return CStr(text, static_cast<int32_t>(length));
}

// Removes leading and trailing spaces and tabs.
CStr TrimBlanks(const CStr& text)
{
    // In a text of blanks only, start runs up to end, the second loop stops at once and the result
    // is empty.
    const char* start = text.c_str();
    const char* end = start + text.GetLength();
    while (start < end && IsConsoleBlank(*start))
        ++start;
    while (end > start && IsConsoleBlank(end[-1]))
        --end;
    return CStr(start, static_cast<int32_t>(end - start));
}

// Without this test an entry "help" would also match the line "helpme". The terminator counts as
// an end, so a name alone on its line is found.
bool EndsName(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '(' || c == '=' || c == '\0';
}

} // namespace

// The store may be null; loading and saving the history then do nothing.
CConsole::CConsole(std::unique_ptr<CConsoleHistoryStore> historyStore) : m_historyStore(std::move(historyStore))
{
    LoadHistory();
}

CConsole::~CConsole()
{
    m_schedule.Clear();
    m_output = nullptr;
    SaveHistory();
    // Another console may have been installed in the meantime, and its pointer must stay.
    if (s_instance == this)
        s_instance = nullptr;
}

CConsole* CConsole::GetInstance()
{
    return s_instance;
}

void CConsole::SetInstance(CConsole* console)
{
    s_instance = console;
}

int CConsole::SetOutput(Output output, const char* line)
{
    // An empty function is refused and the earlier output stays in place.
    if (!output)
        return 0;
    m_output = std::move(output);
    // Runs after the output is set, so what the line prints reaches the new output. It does not
    // enter the history.
    if (line != nullptr)
        ExecuteLine(line, 0, 1);
    return 1;
}

void CConsole::SetFileOpener(FileOpener opener)
{
    m_opener = std::move(opener);
}

int32_t CConsole::PrintText(const CStr& text)
{
    if (!m_output)
        return 0;
    CWStr wide = CutLine(text.c_str()).ToWStr();
    m_output(wide.c_str());
    return 1;
}

int32_t CConsole::AddEntry(const CConsoleVar& entry)
{
    // Names are unique regardless of case: the first registration wins and a second one answers 0.
    if (FindEntry(entry.GetName().c_str()) >= 0)
        return 0;
    m_entries.Add(new CConsoleVar(entry));
    return 1;
}

int32_t CConsole::FindEntry(const char* name) const
{
    for (int32_t i = m_entries.GetSize() - 1; i >= 0; --i)
    {
        if (CStr::EqualNoCase(m_entries[i]->GetName().c_str(), name))
            return i;
    }
    return -1;
}

int32_t CConsole::FindLineEntry(const char* buffer, int32_t& nameLength) const
{
    size_t bufferLength = std::strlen(buffer);
    for (int32_t i = m_entries.GetSize() - 1; i >= 0; --i)
    {
        const CStr& name = m_entries[i]->GetName();
        size_t length = static_cast<size_t>(name.GetLength());
        // The length test comes first, so buffer[length] is at worst the terminator. If one name
        // plus a blank begins another name, the entry added later wins, as the search runs
        // backwards.
        if (bufferLength >= length && CompareNoCaseN(name.c_str(), buffer, length) == 0 && EndsName(buffer[length]))
        {
            nameLength = static_cast<int32_t>(length);
            return i;
        }
    }
    return -1;
}

// Replaces everything from the entry's first secret word to the end of the line. If that word is
// 2, "login bob pw" becomes "login bob ***".
CStr CConsole::MaskSecrets(const char* line) const
{
    const char* start = line;
    while (IsConsoleBlank(*start))
        ++start;
    int32_t nameLength = 0;
    const int32_t index = FindLineEntry(start, nameLength);
    if (index < 0 || m_entries[index]->GetSecretFromWord() == 0)
        return CStr(line);
    // Words of the argument, counted from 1 (brackets around a command's argument are blanks here).
    const auto isSeparator = [](char c)
    {
        return IsConsoleBlank(c) || c == '(' || c == ')' || c == '=';
    };
    const char* at = start + nameLength;
    for (int32_t word = 1;; ++word)
    {
        while (*at != '\0' && isSeparator(*at))
            ++at;
        // The line has fewer words than the secret's position, so there is nothing to hide.
        if (*at == '\0')
            return CStr(line);
        if (word == m_entries[index]->GetSecretFromWord())
            break;
        while (*at != '\0' && !isSeparator(*at))
            ++at;
    }
    // Measured from line, not start, so leading blanks are kept.
    return CStr(line, static_cast<int32_t>(at - line)) + "***";
}

int32_t CConsole::ExecuteLine(const char* line, int addToHistory, int echo, bool restricted)
{
    const char* start = line;
    while (IsConsoleBlank(*start))
        ++start;
    // A blank line counts as success and does not enter the history.
    if (*start == '\0')
        return 1;
    CStr buffer = CutLine(start);

    if (addToHistory)
    {
        // Stored and saved before the line runs, so a line that ends the program is remembered
        // too.
        m_history.Add(MaskSecrets(line).c_str());
        SaveHistory();
    }

    if (buffer.c_str()[0] == '@')
    {
        // RunScript has no parameter for the restriction, so a restricted line may not start a
        // script at all.
        if (restricted)
        {
            TraceLog("Console script refused for a level script: %s\n", buffer.c_str());
            if (echo)
                Print("Not allowed in scripts\n");
            return 0;
        }
        return RunScript(buffer.c_str() + 1, echo);
    }

    char first = buffer.c_str()[0];
    // A leading digit or plus means a scheduled line only if a colon follows; otherwise the line
    // goes on to the name search.
    if ((first >= '0' && first <= '9') || first == '+')
    {
        const char* times = buffer.c_str();
        for (int plus = 0; plus < 2 && *times == '+'; ++plus)
            ++times;
        if (std::strchr(times, ':') != nullptr)
            return ExecuteScheduledLine(buffer.c_str(), restricted);
    }

    int32_t nameLength = 0;
    int32_t index = FindLineEntry(buffer.c_str(), nameLength);
    if (index < 0)
    {
        if (echo && m_output)
        {
            CWStr text;
            TranslateHook(text, "translateUnknownCommand");
            text += u"\n";
            m_output(text.c_str());
        }
        return 0;
    }
    const CConsoleVar& entry = *m_entries[index];
    if (restricted && !entry.IsAllowedInScripts())
    {
        TraceLog("Console line refused for a level script: %s\n", MaskSecrets(buffer.c_str()).c_str());
        if (echo)
            Print("Not allowed in scripts\n");
        return 0;
    }

    // A command loses one pair of enclosing brackets, a variable one leading '='. Both "name (5)"
    // for a command and "name = 5" for a variable pass on "5"; the second trim removes the blanks
    // inside.
    CStr argument = TrimBlanks(buffer.MidFrom(nameLength));
    int32_t length = argument.GetLength();
    if (entry.IsCommand())
    {
        if (length >= 2 && argument.c_str()[0] == '(' && argument.c_str()[length - 1] == ')')
            argument = TrimBlanks(argument.Mid(1, length - 2));
    }
    else if (length >= 1 && argument.c_str()[0] == '=')
    {
        argument = TrimBlanks(argument.MidFrom(1));
    }
    return entry.Execute(*this, argument.c_str(), echo);
}

// Expects a colon in the line, which ExecuteLine has checked. No plus means an absolute tick (kind
// 0), one plus counts from the current tick (1), two count from the schedule's GetLast (2).
// "+50:save" at tick 100 queues "save" for tick 150.
int32_t CConsole::ExecuteScheduledLine(const char* line, bool restricted)
{
    int32_t kind = 0;
    const char* times = line;
    if (times[0] == '+' && times[1] == '+')
    {
        kind = 2;
        times += 2;
    }
    else if (times[0] == '+')
    {
        kind = 1;
        times += 1;
    }
    const char* colon = std::strchr(times, ':');
    CStr list(times, static_cast<int32_t>(colon - times));
    // The first number starts at -1, so it is refused if it is still unset after parsing; interval
    // and count start at 0.
    int32_t values[3] = {-1, 0, 0};
    const char* stop = ParseIntList(list.c_str(), 3, values);
    // Anything left over before the colon refuses the whole line.
    if (*stop != '\0' || values[0] < 0 || values[1] < 0 || values[2] < 0)
        return 0;
    return QueueTimed(static_cast<uint32_t>(values[0]), values[1], values[2], kind, colon + 1, restricted);
}

int32_t CConsole::RunScript(const char* name, int echo)
{
    // Ends the recursion of a script that calls itself, directly or through others.
    if (m_scriptDepth >= MaxScriptDepth)
    {
        TraceLog("Console scripts nested too deep: %s\n", name);
        Print("Console scripts nested too deep: %s\n", name);
        return 0;
    }
    std::unique_ptr<CStream> file;
    if (m_opener)
        file = m_opener(name);
    else
        file = std::make_unique<CSWDFile>(name, CStream::ModeRead | CStream::ModeText);
    if (!file || !file->IsOpen())
    {
        if (echo)
            Print("Cannot open file %s\n", name);
        return 0;
    }

    // Only the outermost script resets the counter, so nested scripts share one allowance of
    // lines. Once it is spent, the flag ends the loops of all outer scripts as well.
    if (m_scriptDepth == 0)
    {
        m_scriptLines = 0;
        m_scriptLinesSpent = false;
    }
    ++m_scriptDepth;
    // A line longer than the buffer goes on as the next line.
    char line[MaxLineLength + 1];
    while (file->IsOpen() && file->GetState() == CStream::StateOk && !m_scriptLinesSpent)
    {
        // The program was asked to end: the script stops so that the quit is not held up.
        if (platform::TerminationRequested())
        {
            m_scriptLinesSpent = true;
            break;
        }
        // Emptied first, so a read that delivers nothing cannot run the previous line again.
        line[0] = '\0';
        file->ReadLine(line, sizeof(line));
        line[MaxLineLength] = '\0';
        // Only a failure leaves here. A last line that comes together with the end of the file is
        // still executed, and the loop condition stops afterwards.
        if (file->GetState() == CStream::StateFailure)
            break;
        // Exactly MaxScriptLines lines may run; the next one stops the script.
        if (++m_scriptLines > MaxScriptLines)
        {
            m_scriptLinesSpent = true;
            TraceLog("Console scripts stopped after %d lines: %s\n", static_cast<int32_t>(MaxScriptLines), name);
            Print("Console scripts stopped after %d lines: %s\n", static_cast<int32_t>(MaxScriptLines), name);
            break;
        }
        // Line ends of text that reached the stream unconverted (compressed scripts) end the line.
        const size_t length = std::strlen(line);
        if (length > 0 && line[length - 1] == '\r')
            line[length - 1] = '\0';
        // The result is ignored: a line that fails does not stop the script.
        ExecuteLine(line, 0, echo);
    }
    --m_scriptDepth;

    // The state is read before Close. A script that was stopped early or failed to read answers 0.
    bool atEnd = file->GetState() == CStream::StateEnd && !m_scriptLinesSpent;
    file->Close();
    if (!atEnd)
        return 0;
    if (echo)
        Print("File %s successfully read\n", name);
    return 1;
}

void CConsole::LoadHistory()
{
    CStr text;
    if (m_historyStore && m_historyStore->Load(text))
        m_history.FromStoredText(text.c_str());
}

void CConsole::SaveHistory()
{
    if (m_historyStore)
        m_historyStore->Save(m_history.ToStoredText().c_str());
}

int32_t CConsole::QueueTimed(uint32_t tick, int32_t interval, int32_t count, int32_t kind, const char* text,
                             bool restricted)
{
    if (kind == 1)
        tick += m_schedule.GetNow();
    else if (kind == 2)
        tick += m_schedule.GetLast();
    // The current tick itself is still accepted, so a running line can queue another for the same
    // tick.
    if (tick < m_schedule.GetNow())
    {
        Print("It's too late\n");
        return 0;
    }
    if (m_schedule.GetCount() >= MaxScheduledLines)
    {
        Print("Too many scheduled lines: %s is refused\n", text);
        return 0;
    }
    CConsoleTimedCommand line;
    line.tick = tick;
    line.interval = interval;
    line.count = count;
    line.text = text;
    // The restriction travels with the line, so delaying a command does not lift it.
    line.restricted = restricted;
    m_schedule.Insert(line);
    return 1;
}

int32_t CConsole::RunScheduled(int32_t tick)
{
    // A negative tick means one step forward; any other value sets the clock directly.
    uint32_t now = tick < 0 ? m_schedule.GetNow() + 1 : static_cast<uint32_t>(tick);
    m_schedule.SetNow(now);
    // The length is read anew at every step: running lines may queue or remove lines.
    int32_t ran = 0;
    for (int32_t i = 0; i < m_schedule.GetCount(); ++i)
    {
        const CConsoleTimedCommand& queued = m_schedule.Get(i);
        // Relies on the schedule being sorted by tick.
        if (queued.tick > now)
            break;
        // Lines of earlier ticks are passed over, not made up for: a jump from tick 10 to 20 does
        // not run a line due at 15.
        if (queued.tick < now)
            continue;
        // Lines that keep queueing lines for the current tick would never let the tick end.
        if (ran == MaxScheduledLinesPerTick)
        {
            int32_t postponed = m_schedule.PostponeDue(i);
            TraceLog("Too many console lines scheduled for tick %u; %d wait for the next tick\n", now, postponed);
            break;
        }
        ++ran;
        // A copy, so the line survives queueing and removals made while it runs.
        CConsoleTimedCommand running = queued;
        // The repeat is queued before the line runs, so the command already finds it in the
        // schedule. Count 3 with interval 10 at tick 100 runs at 100, 110 and 120, as the count
        // goes 3, 2, 1; count 0 repeats without end.
        if (running.interval != 0 && running.count != 1)
            QueueTimed(now + static_cast<uint32_t>(running.interval), running.interval,
                       running.count == 0 ? 0 : running.count - 1, 0, running.text.c_str(), running.restricted);
        ++m_scheduledDepth;
        ExecuteLine(running.text.c_str(), 0, 1, running.restricted);
        --m_scheduledDepth;
    }
    // Lines that ran stay in the schedule until here. The answer tells whether any were removed,
    // not whether their commands succeeded.
    return m_schedule.RemoveDue() > 0 ? 1 : 0;
}

// Answers 0 while no console is installed, so SetInstance must come before any registration.
int32_t RegisterConsoleVar(const CConsoleVar& entry)
{
    CConsole* console = CConsole::GetInstance();
    return console != nullptr ? console->AddEntry(entry) : 0;
}
