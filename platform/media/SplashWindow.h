#pragma once

#include <string>

namespace platform
{

// A borderless picture in the middle of the screen while the program starts. It lives on the main thread: the
// start-up pumps it between its steps, so nothing spins while it is shown.
class SplashWindow
{
public:
    SplashWindow() = default;
    ~SplashWindow();
    SplashWindow(const SplashWindow&) = delete;
    SplashWindow& operator=(const SplashWindow&) = delete;

    // Shows a Windows bitmap file. Pixels of the key colour (the first pixel of the top row of a 24-bit image,
    // black otherwise) show what lies beneath where the window system can shape windows. False, with nothing shown,
    // when the file is missing or unreadable or no display can be opened.
    bool Show(const std::string& bitmapPath);
    // Draws the picture again and lets the window system deliver its events; call between start-up steps.
    void Pump();
    void Hide();
    bool IsShown() const { return m_window != nullptr; }

private:
    void Draw();

    void* m_window = nullptr;
    void* m_image = nullptr;
    bool m_videoStarted = false;
};

} // namespace platform
