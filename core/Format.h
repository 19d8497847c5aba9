#pragma once

#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/FormatArg.h"

#include <cstdint>
#include <string>

// printf-style formatting with the semantics of the Windows C library:
// - %s and %c take text of the format's own width, %S and %C of the other width; %hs/%hc are always narrow and
//   %ls/%lc/%ws/%wc always wide; a null text prints "(null)";
// - %ld is 32 bits; %lld, %I64d, %zd, %jd and %td are 64 bits; %hd 16 and %hhd 8 bits;
// - %p prints the address as upper-case hexadecimal digits, two per byte;
// - flags "-+ #0", a width and a precision, each given as digits or as "*" taken from an integer argument;
// - %n stores nothing: it takes its pointer argument and writes nothing.
// Numbers come out exactly as the C library's snprintf gives them. A conversion whose argument is missing or of
// the wrong kind (text for a number, a number for text, wide text for a narrow conversion), an unknown conversion
// and a width or precision above 65536 are written literally and read no argument, so formats that come from data
// files are safe. The result is sized from the real formatted length.
CStr FormatText(const char* format, const FormatArg* args, int32_t count);
CWStr FormatText(const char16_t* format, const FormatArg* args, int32_t count);
// The same into a string whose memory is reused (writers that format many lines).
void FormatTextInto(std::string& out, const char* format, const FormatArg* args, int32_t count);

template <class... Args>
CStr StrFormat(const char* format, const Args&... args)
{
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return FormatText(format, list, static_cast<int32_t>(sizeof...(Args)));
}

template <class... Args>
CWStr WStrFormat(const char16_t* format, const Args&... args)
{
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return FormatText(format, list, static_cast<int32_t>(sizeof...(Args)));
}

// The classic upper bound of a formatted length (plain characters count the rest of the format, numbers 32,
// floating numbers 128, texts their length, widths and precisions as given). It can fall short and is kept only
// as a reference; formatting never relies on it.
int32_t EstimateFormatLengthV(const char* format, const FormatArg* args, int32_t count);
int32_t EstimateFormatLengthV(const char16_t* format, const FormatArg* args, int32_t count);

template <class C, class... Args>
int32_t EstimateFormatLength(const C* format, const Args&... args)
{
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return EstimateFormatLengthV(format, list, static_cast<int32_t>(sizeof...(Args)));
}
