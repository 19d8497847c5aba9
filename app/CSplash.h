#pragma once

// The splash picture shown while the program starts, from the static start-up until the main window exists.
class CSplash
{
public:
    // Shows the splash unless the "Intro" setting "ShowSplash" is 0 (absent: 1 is written and it shows). The picture
    // is "wdfiles/spg.wd1" beside the program, a Windows bitmap; without it nothing shows.
    static void Start();
    // Keeps the picture drawn; the start-up calls it between its steps.
    static void Pump();
    // Closes the splash.
    static void Hide();
    static bool IsShown();
};
