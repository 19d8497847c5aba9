#pragma once

#include <cstdint>

// Narrow text is Windows-1252. The five bytes that code page leaves undefined map to the control characters of the
// same value, so every byte survives a round trip through wide text.
char16_t AnsiToWideChar(uint8_t byte);
// The narrow byte of a wide character, or -1 when the code page has none.
int32_t WideCharToAnsi(char16_t ch);

// Converts wide text (up to its terminator) into `buffer` of `size` bytes; characters without a narrow form become
// "-" (a surrogate pair counts as one character). Answers the bytes written including the terminator, or 0 when the
// buffer is too small (then buffer[0] is 0). With size 0 nothing is written and the size needed is answered.
int32_t WideToMultiByte(char* buffer, const char16_t* text, int32_t size);
// The reverse, into `buffer` of `size` wide characters.
int32_t MultiByteToWide(char16_t* buffer, const char* text, int32_t size);
