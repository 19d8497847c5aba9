#pragma once

// The frame rate the frame-rate overlay measures and publishes; rain, snow and the mouse-lag ring read it.
float& PublishedFrameRate();
