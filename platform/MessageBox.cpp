/*
 * Shows a message through an installed backend, or prints it to stderr when that is not possible.
 * ShowMessageBox converts both texts from Windows-1252 to UTF-8 first, so the box and the printed
 * line carry the same text. The backend is a single global pointer that can be replaced or cleared
 * with null at any time.
 */
#include "platform/MessageBox.h"

#include "platform/Environment.h"

#include <cstdint>
#include <cstdio>

namespace platform
{

namespace
{

// Windows-1252 to UTF-8; the five unassigned bytes become U+FFFD.
std::string ToUtf8(const std::string& text)
{
    // Indexed by the byte less 0x80. Byte 0x80 gives U+20AC, which the three-byte branch writes as
    // E2 82 AC.
    static const uint16_t kHigh[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                       0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        uint32_t u = static_cast<unsigned char>(c);
        // Only 0x80 to 0x9F need the table; the other bytes equal their Unicode code points, so
        // 0xE9 goes out as C3 A9.
        if (u >= 0x80 && u < 0xA0)
            u = kHigh[u - 0x80];
        if (u < 0x80)
        {
            out.push_back(static_cast<char>(u));
        }
        else if (u < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

} // namespace

bool CanShowMessageBox()
{
    if (GetEnvironmentValue("TARNHELVE_NO_MESSAGEBOX").value_or("") == "1")
        return false;
    auto driver = GetEnvironmentValue("SDL_VIDEODRIVER").value_or("");
    // These SDL drivers draw to no screen, so a box would wait for an OK that nobody can give,
    // even where DISPLAY is set.
    if (driver == "dummy" || driver == "offscreen")
        return false;
    return GetEnvironmentValue("DISPLAY").has_value() || GetEnvironmentValue("WAYLAND_DISPLAY").has_value();
}

namespace
{

MessageBoxBackend g_backend = nullptr;

} // namespace

void SetMessageBoxBackend(MessageBoxBackend backend)
{
    g_backend = backend;
}

MessageBoxBackend GetMessageBoxBackend()
{
    return g_backend;
}

bool ShowMessageBox(const std::string& title, const std::string& text, MessageBoxKind kind)
{
    std::string utf8Title = ToUtf8(title);
    std::string utf8Text = ToUtf8(text);
    // The backend comes last in the test, so it is not called without a display. When it answers
    // false, the text still reaches stderr.
    if (g_backend != nullptr && CanShowMessageBox() && g_backend(utf8Title, utf8Text, kind))
        return true;
    std::fprintf(stderr, "%s: %s\n", utf8Title.c_str(), utf8Text.c_str());
    std::fflush(stderr);
    return false;
}

} // namespace platform
