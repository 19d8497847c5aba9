#pragma once

#include <cstdint>

// Reading the values of mesh definition lines the way the definitions have always been read: keywords match when a
// line begins with them, without regard to case; numbers follow the C library's scanning of formats such as
// "%d,%d" or "%f,%f,%f" (blanks before a number are skipped, the commas must follow the numbers at once), and a
// count read with the C library's integer conversion is 0 when no number is there.

// True when the line begins with the keyword, compared without regard to case over the keyword's length.
bool MeshKeyword(const char* line, const char* keyword);
// True when the whole line is the text, without regard to case ("{" and "}").
bool MeshLineIs(const char* line, const char* text);
// The values behind a keyword: one character after it, or the end of the line when the line is no longer.
const char* MeshValues(const char* line, const char* keyword);
// The values right behind a keyword (no separator skipped).
const char* MeshValuesRightAfter(const char* line, const char* keyword);

// Integer conversion of the text's start: 0 without a number; values beyond 32 bits saturate.
int32_t MeshTextInt(const char* text);
// Float conversion of the text's start: 0 without a number.
float MeshTextFloat(const char* text);

// Scans up to max comma-separated integers ("%d,%d,..."); answers how many were read. Values beyond 32 bits
// saturate; the remaining outputs are left as they are.
int32_t ScanMeshInts(const char* text, int32_t* out, int32_t max);
// The same for floats ("%f,%f,...").
int32_t ScanMeshFloats(const char* text, float* out, int32_t max);
// One integer ("%d") and then the comma-separated floats behind it ("%d,%f,%f,..."); answers the items read, the
// integer included.
int32_t ScanMeshIntFloats(const char* text, int32_t& first, float* out, int32_t max);

// A float truncated toward zero as the processor converts it: values outside the 32-bit range, and NaN, give the
// integer indefinite value -2147483648.
int32_t TruncMeshFloat(float value);
