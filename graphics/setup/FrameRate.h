#pragma once

// The frame rate the frame-rate overlay measures and publishes; rain, snow and the mouse-lag ring read it.
float& PublishedFrameRate();
// Once per drawn frame: records the frame, publishes the frame rate and prints the overlay lines.
void DrawFrameStats();
