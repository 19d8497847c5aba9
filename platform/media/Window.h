#pragma once

#include <cstdint>
#include <string>

namespace platform
{

// One top-level window of the window system. Made, shown and destroyed on the main thread only.
class Window
{
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window, hidden until Show, with a client area of the given size at x, y; it can be drawn into with
    // OpenGL when the window system offers it, else it is a plain window (HasOpenGL tells). False (and a reason in
    // GetLastError) when the window system cannot be reached.
    bool Create(const std::string& title, int32_t x, int32_t y, int32_t width, int32_t height, bool framed);
    void Destroy();
    bool IsOpen() const { return m_window != nullptr; }

    void Show();
    void Raise();
    void SetTitle(const std::string& title);
    void SetFramed(bool framed);
    void MoveTo(int32_t x, int32_t y);
    void SetClientSize(int32_t width, int32_t height);
    void GetClientSize(int32_t& width, int32_t& height) const;
    bool HasOpenGL() const { return m_openGL; }
    // True while the window has the keyboard focus. Windows of the offscreen and dummy drivers never get it and
    // count as focused, so that programs without a display go on drawing.
    bool HasInputFocus() const;
    // Full screen in the display mode closest to width x height at the refresh rate (0: the display's default), or
    // windowed again. False when the window system refuses.
    bool SetFullScreen(bool fullScreen, int32_t width, int32_t height, int32_t refreshRate);
    // Full screen on the desktop's own mode (no mode change; the picture is scaled into it). False when the window
    // system refuses.
    bool SetDesktopFullScreen();
    uint32_t GetId() const;
    // The window system's own handle, for the drawing layer.
    void* GetNativeHandle() const { return m_window; }

    static const std::string& GetLastError();

private:
    void* m_window = nullptr;
    bool m_videoStarted = false;
    bool m_openGL = false;
};

// Where a window shows its picture: the rectangle in window coordinates and the picture's own size. Mouse positions
// of that window's events are given in picture pixels (a letterboxed or scaled picture still gets the positions it
// drew). Without a mapping they stay as they are.
struct PictureMapping
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
};
void SetPictureMapping(uint32_t windowId, const PictureMapping& mapping);
void ClearPictureMapping(uint32_t windowId);
// The position in the window's picture; positions outside it are clamped to its edges.
void MapToPicture(uint32_t windowId, int32_t& x, int32_t& y);
// The window position that shows a point of the picture (the inverse of MapToPicture inside the picture).
void MapFromPicture(uint32_t windowId, int32_t& x, int32_t& y);
// A movement in window pixels as a movement in picture pixels.
void ScaleToPicture(uint32_t windowId, int32_t& dx, int32_t& dy);

} // namespace platform
