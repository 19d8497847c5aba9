#pragma once

#include "ui/LayoutFiles.h"

// The panel layout of the demo game (editor false) or of the editor (true) for the 640 x 480 design: items 0-6 and
// 10-14 of the in-game windows over a 40-pixel panel area, with the bar's picture. Items are in the layout's own
// coordinates (its bottom edge at sizeY); the interface moves them onto the screen's bottom edge.
PanelLayout DemoPanelLayout(bool editor);
// The demo bar layout: as wide as the design, 40 pixels high, with its picture and the toolbar buttons' spacing.
PanelLayout DemoBarLayout();
