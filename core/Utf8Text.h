#pragma once

#include <cstdint>
#include <string>

// UTF-16 text as UTF-8 (for the window system and the tools); a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text);
std::string Utf16ToUtf8(const char16_t* text, int32_t length);
