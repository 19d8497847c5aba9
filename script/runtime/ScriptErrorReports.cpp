/*
 * Formats one row of text for a native that was called with unusable arguments and hands it to
 * ReportScriptText. The public functions differ only in their argument lists: each picks a format
 * string, passes objects through Handle and texts through Text, and leaves the rest to Emit. Each
 * format starts with a newline and ends without one, so a row stays open until the next output.
 */
#include "script/runtime/ScriptErrorReports.h"

#include "script/runtime/CScriptHandleTarget.h"
#include "script/runtime/ScriptReports.h"

#include <cstdio>

namespace
{
// A report longer than this is cut.
constexpr size_t ReportBufferSize = 4096;

// Gives the unsigned value that %08X expects and keeps a null object from being dereferenced, so
// callers may report a call that had no receiver.
unsigned Handle(const CScriptHandleTarget* object)
{
    return object == nullptr ? 0U : object->GetScriptHandle();
}

// Passing a null pointer to %s is undefined, so each name and text argument goes through here
// first.
const char* Text(const char* text)
{
    return text == nullptr ? "(null)" : text;
}

// The arguments reach snprintf unchecked, so their count, order and types must match the format:
// unsigned for %08X, int32_t for %d, a non-null pointer for %s.
template <class... Args> void Emit(const char* format, Args... args)
{
    // The buffer lives only for this call, so the receiver of the text must use or copy it before
    // returning.
    char buffer[ReportBufferSize];
    // Writes at most 4095 characters and the closing zero, so an overlong text argument is cut
    // instead of running past the buffer.
    std::snprintf(buffer, sizeof buffer, format, args...);
    ReportScriptText(buffer);
}
} // namespace

// A null object and the name "Foo" give "(00000000)->Foo()".
void ReportScriptError0(const char* name, const CScriptHandleTarget* object)
{
    Emit("\nError in script -> (%08X)->%s()", Handle(object), Text(name));
}

void ReportScriptError(const char* name, const CScriptHandleTarget* object, int32_t a)
{
    Emit("\nError in script -> (%08X)->%s(%d)", Handle(object), Text(name), a);
}

void ReportScriptError2(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b)
{
    Emit("\nError in script -> (%08X)->%s(%d,%d)", Handle(object), Text(name), a, b);
}

void ReportScriptError3(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b, int32_t c)
{
    Emit("\nError in script -> (%08X)->%s(%d,%d,%d)", Handle(object), Text(name), a, b, c);
}

void ReportScriptError4(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b, int32_t c,
                        int32_t d)
{
    Emit("\nError in script -> (%08X)->%s(%d,%d,%d,%d)", Handle(object), Text(name), a, b, c, d);
}

void ReportScriptError5(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b, int32_t c,
                        int32_t d, int32_t e)
{
    Emit("\nError in script -> (%08X)->%s(%d,%d,%d,%d,%d)", Handle(object), Text(name), a, b, c, d, e);
}

void ReportScriptError6(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b, int32_t c,
                        int32_t d, int32_t e, int32_t f)
{
    Emit("\nError in script -> (%08X)->%s(%d,%d,%d,%d,%d,%d)", Handle(object), Text(name), a, b, c, d, e, f);
}

void ReportScriptError7(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b, int32_t c,
                        int32_t d, int32_t e, int32_t f, int32_t g)
{
    Emit("\nError in script -> (%08X)->%s(%d,%d,%d,%d,%d,%d,%d)", Handle(object), Text(name), a, b, c, d, e, f, g);
}

void ReportScriptError8(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b, int32_t c,
                        int32_t d, int32_t e, int32_t f, int32_t g, int32_t h)
{
    Emit("\nError in script -> (%08X)->%s(%d,%d,%d,%d,%d,%d,%d,%d)", Handle(object), Text(name), a, b, c, d, e, f, g,
         h);
}

// Nine numbers of at most 11 characters each take little room, so here only a very long name could
// reach the buffer limit.
void ReportScriptError9(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b, int32_t c,
                        int32_t d, int32_t e, int32_t f, int32_t g, int32_t h, int32_t i)
{
    Emit("\nError in script -> (%08X)->%s(%d,%d,%d,%d,%d,%d,%d,%d,%d)", Handle(object), Text(name), a, b, c, d, e, f,
         g, h, i);
}

// The quotes belong to the format, so an empty text shows as '' and a null one as '(null)'.
void ReportScriptErrorS(const char* name, const CScriptHandleTarget* object, const char* s)
{
    Emit("\nError in script -> (%08X)->%s('%s')", Handle(object), Text(name), Text(s));
}

void ReportScriptErrorIS(const char* name, const CScriptHandleTarget* object, int32_t a, const char* s)
{
    Emit("\nError in script -> (%08X)->%s(%d,'%s')", Handle(object), Text(name), a, Text(s));
}

// The text comes first and the number second, the reverse of ReportScriptErrorIS.
void ReportScriptErrorSI(const char* name, const CScriptHandleTarget* object, const char* s, int32_t a)
{
    Emit("\nError in script -> (%08X)->%s('%s',%d)", Handle(object), Text(name), Text(s), a);
}

void ReportScriptErrorSIIIII(const char* name, const CScriptHandleTarget* object, const char* s, int32_t a, int32_t b,
                             int32_t c, int32_t d, int32_t e)
{
    Emit("\nError in script -> (%08X)->%s('%s',%d,%d,%d,%d,%d)", Handle(object), Text(name), Text(s), a, b, c, d, e);
}

// A receiver with handle 0x12 and a null p give "(00000012)->Name(00000000)".
void ReportScriptErrorP(const char* name, const CScriptHandleTarget* object, const CScriptHandleTarget* p)
{
    Emit("\nError in script -> (%08X)->%s(%08X)", Handle(object), Text(name), Handle(p));
}

// The row is the same as that of ReportScriptErrorP; the parameter names are commented out because
// the values are unused.
void ReportScriptErrorPIII(const char* name, const CScriptHandleTarget* object, const CScriptHandleTarget* p,
                           int32_t /*a*/, int32_t /*b*/, int32_t /*c*/)
{
    Emit("\nError in script -> (%08X)->%s(%08X)", Handle(object), Text(name), Handle(p));
}

void ReportScriptErrorPP(const char* name, const CScriptHandleTarget* object, const CScriptHandleTarget* p,
                         const CScriptHandleTarget* q)
{
    Emit("\nError in script -> (%08X)->%s(%08X,%08X)", Handle(object), Text(name), Handle(p), Handle(q));
}
