#pragma once

#include <cstdint>

// A rectangle of the screen in pixels; right and bottom exclusive.
struct CViewRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A rectangle of the screen into which the world is drawn through one camera.
class CView
{
public:
    // Fills the record from a screen rectangle (right limited to the screen width) and stores a camera index of 0
    // or more. A rectangle without width or height is refused: the view keeps its old one. Answers whether the
    // rectangle was taken.
    bool SetRect(const CViewRect& rect, int32_t cameraIndex);

    float aspect = 0.0f; // height / width of the integer rectangle
    float centreX = 0.0f;
    float centreY = 0.0f;
    CViewRect rect;
    // The rectangle as floats; top and bottom count from the bottom of the screen when the device's vertical
    // screen scale is positive.
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float scale = 0.0f;
    int32_t camera = 0;
    int32_t active = 0;
};
