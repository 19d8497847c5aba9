#pragma once

#include <cstdint>
#include <string>

// Reads the text argument of a console command by a pattern, as the C library's scanners would but without their
// fixed buffers: "%d" reads a signed decimal number after any blanks (cut to the 32-bit range), "%s" a word of
// non-blank characters after any blanks (at most MaxScanWord characters kept), a blank in the pattern any run of
// blanks (also none), every other character itself. Numbers go to `numbers`, words to `words`, each in order.
// Answers how many items were read before the text stopped matching.
constexpr size_t MaxScanWord = 255;
int32_t ScanArgs(const char* text, const char* pattern, int32_t* numbers, std::string* words = nullptr);
// True when the pattern was matched up to its end (every item read).
bool ScanAll(const char* text, const char* pattern, int32_t* numbers, std::string* words = nullptr);
