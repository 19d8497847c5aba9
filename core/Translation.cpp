/*
 * Turns text keys into UTF-16 display text. Language files are read into the table behind
 * CTranslationTable::Get, and the lookup functions search that table. TranslateHook goes through a
 * replaceable function instead: at first it shows the key itself, and LoadTranslationFiles
 * switches it to the table lookup. TranslateFormatList translates through the hook and then has
 * ExpandPlaceholders put the arguments in. No lock guards the hook here, so changing it while
 * other threads translate needs outside coordination.
 */
#include "core/Translation.h"

#include "core/CLanFile.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/CTranslationTable.h"
#include "core/ConsoleParsing.h"
#include "core/TraceLog.h"

#include <algorithm>
#include <string>

namespace
{

// The hook until the language files are loaded: every key shows its own text.
int32_t AssignKeyText(CWStr& out, const char* key)
{
    out.Assign(key);
    return 1;
}

TranslationHook s_hook = AssignKeyText;

const char16_t kNullArgument[] = u"<null>";

} // namespace

int32_t LoadTranslations()
{
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    CStrArray names;
    CStr name;
    int handle = files.FindFirst("Language\\*.lan", name);
    // A negative handle means the search found nothing; it is then neither continued nor closed,
    // and the empty list goes on to LoadTranslationFiles.
    if (handle >= 0)
    {
        do
        {
            names.Add(name);
        } while (files.FindNext(handle, name) == 0);
        files.FindClose(handle);
    }
    return LoadTranslationFiles(names,
                                [](const char* file) -> std::unique_ptr<CStream>
                                { return std::make_unique<CSWDFile>(file, CStream::ModeRead); });
}

// Takes the names by value because it sorts them. The answer is the outcome of the last file in
// sorted order, not of all: a failure followed by a success gives 1, the reverse gives 0.
int32_t LoadTranslationFiles(CStrArray names, const TranslationFileOpener& opener)
{
    // Switched before the empty check, so lookups use the table even when there are no language
    // files.
    s_hook = TranslateToStr;
    if (names.IsEmpty())
        return 0;
    // Sorting by name without regard to case makes the load order independent of the order in
    // which the files were found.
    std::sort(names.begin(), names.end(),
              [](const CStr& a, const CStr& b) { return CompareNoCase(a.c_str(), b.c_str()) < 0; });
    int32_t result = 0;
    for (const CStr& name : names)
    {
        std::unique_ptr<CStream> file = opener(name.c_str());
        if (!file || !file->IsOpen())
        {
            TraceLog("Cannot open language file %s\n", name.c_str());
            result = 0;
            continue;
        }
        result = LoadLanFile(*file, name.c_str());
        file->Close();
    }
    return result;
}

// Reads all entries into a local list first and touches the table only when the whole file was
// accepted, so a refused file leaves the translations as they were.
int32_t LoadLanFile(CStream& stream, const char* name)
{
    CRecordArray<CLanEntry> entries;
    CLanFile::Result result = CLanFile::Read(stream, entries);
    if (result == CLanFile::Damaged)
    {
        TraceLog("Damaged language file refused: %s\n", name);
        return 0;
    }
    if (result == CLanFile::TooLarge)
    {
        TraceLog("Language file refused: %s holds more than %d entries or %d MiB of text\n", name, CLanFile::MaxEntries,
                 static_cast<int32_t>(CLanFile::MaxContentBytes >> 20));
        return 0;
    }
    if (result != CLanFile::Accepted)
        return 0;
    CTranslationTable& table = CTranslationTable::Get();
    // The sum is an upper bound, since keys already in the table are counted twice.
    table.MakeRoomFor(table.GetCount() + entries.GetSize());
    for (const CLanEntry& entry : entries)
        table.Set(entry.key.c_str(), entry.text);
    return 1;
}

// A missing key is entered in the table with its own text. The first call for it answers 0, and
// later ones find that entry and answer 1, as does HasTranslation.
int32_t TranslateToStr(CWStr& out, const char* key)
{
    CTranslationTable& table = CTranslationTable::Get();
    if (const CWStr* text = table.Find(key))
    {
        out = *text;
        return 1;
    }
    out = table.Set(key, CStr(key).ToWStr());
    return 0;
}

// Searches the table directly, without the hook. The pointer belongs to the table's entry: callers
// must not free it or use it after ResetTranslations has removed the entries.
const char16_t* Translate(const char* key)
{
    CTranslationTable& table = CTranslationTable::Get();
    if (const CWStr* text = table.Find(key))
        return text->c_str();
    return table.Set(key, CStr(key).ToWStr()).c_str();
}

int32_t TranslateOrEmpty(CWStr& out, const char* key)
{
    if (const CWStr* text = CTranslationTable::Get().Find(key))
    {
        out = *text;
        return 1;
    }
    // The missing key is not added here, so asking this way does not change what later lookups
    // find.
    out = CWStr();
    return 0;
}

int32_t HasTranslation(const char* key)
{
    return CTranslationTable::Get().Find(key) != nullptr ? 1 : 0;
}

void SetTranslationHook(TranslationHook hook)
{
    // Null becomes the key-text function, so s_hook is never null and TranslateHook can call it
    // unchecked.
    s_hook = hook != nullptr ? hook : AssignKeyText;
}

TranslationHook GetTranslationHook()
{
    return s_hook;
}

int32_t TranslateHook(CWStr& out, const char* key)
{
    return s_hook(out, key);
}

void InitTranslationTable(int32_t buckets)
{
    CTranslationTable::Get().InitHashTable(static_cast<uint32_t>(buckets));
}

void ResetTranslations()
{
    CTranslationTable::Get().RemoveAll();
    s_hook = AssignKeyText;
}

void TranslateFormatList(CWStr& out, const char* key, const char16_t* const* args, int32_t count)
{
    int32_t given = 0;
    // The list ends at the first null even if count is larger: for {a, null, b} with count 3 only
    // one argument is given, and <%2> shows as <null>.
    while (given < count && args[given] != nullptr)
        ++given;
    CWStr text;
    TranslateHook(text, key);
    // Assigned last, so arguments that point into the old text of out are still valid during the
    // expansion.
    out = ExpandPlaceholders(text, args, given);
}

// Replaces each <%n> by argument n, counted from 0, reading one character at a time. State 0 is
// plain text, 1 follows "<", 2 follows "<%", and 3 reads digits. "Hit <%1> of <%0>" with the
// arguments "9" and "3" becomes "Hit 3 of 9". Inserted arguments are not scanned again, so a
// placeholder inside one stays as it is.
CWStr ExpandPlaceholders(const CWStr& text, const char16_t* const* args, int32_t count)
{
    std::u16string result;
    result.reserve(static_cast<size_t>(text.GetLength()) + 1);
    const char16_t* chars = text.c_str();
    int32_t length = text.GetLength();
    int state = 0;
    int64_t number = 0;
    int32_t placeholderStart = 0;
    for (int32_t i = 0; i < length && chars[i] != u'\0'; ++i)
    {
        char16_t c = chars[i];
        bool digit = c >= u'0' && c <= u'9';
        switch (state)
        {
            case 0:
                if (c == u'<')
                {
                    // Remembered so that a run such as "<%12x" can be copied unchanged when it
                    // turns out not to be a placeholder.
                    placeholderStart = i;
                    state = 1;
                }
                else
                {
                    result += c;
                }
                break;
            case 1:
                if (c == u'%')
                {
                    number = 0;
                    state = 2;
                }
                else
                {
                    result += u'<';
                    result += c;
                    state = 0;
                }
                break;
            case 2:
                if (digit)
                {
                    number = c - u'0';
                    state = 3;
                }
                else
                {
                    result += u"<%";
                    result += c;
                    state = 0;
                }
                break;
            default:
                if (digit)
                {
                    // Capped so that a long run of digits cannot overflow; the cap is not below
                    // any possible count, so such a number ends up as <null>.
                    number = std::min<int64_t>(number * 10 + (c - u'0'), INT32_MAX);
                }
                else if (c == u'>')
                {
                    result += number < count ? args[number] : kNullArgument;
                    state = 0;
                }
                else
                {
                    // Not a placeholder after all: keep what was read.
                    result.append(chars + placeholderStart, static_cast<size_t>(i - placeholderStart + 1));
                    state = 0;
                }
                break;
        }
    }
    return CWStr(result.c_str(), static_cast<int32_t>(result.size()));
}
