#pragma once

#include <string>

// UTF-16 text as UTF-8, for the window system; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text);
