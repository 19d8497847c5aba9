/*
 * Shows the start-up picture in one window object that every call here shares. Start decides
 * whether there is anything to show; the other calls pass straight on to that window.
 */
#include "app/CSplash.h"

#include "core/CSettingsKey.h"
#include "platform/PathMapping.h"
#include "platform/media/SplashWindow.h"
#include "platform/SystemInfo.h"

#include <string>

namespace
{

constexpr const char* SplashImage = "wdfiles\\spg.wd1";

platform::SplashWindow& Window()
{
    static platform::SplashWindow window;
    return window;
}

std::string ProgramFolder()
{
    const std::string path = platform::GetExecutablePath();
    const size_t slash = path.rfind('/');
    // Keeps the closing slash so the picture's name can be appended directly; a path without one
    // gives an empty folder, and Start then shows nothing.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

void CSplash::Start()
{
    CSettingsKey intro(CSettingsKey::Root(), "Intro");
    if (intro.GetDword("ShowSplash", 1) == 0)
        return;
    const std::string folder = ProgramFolder();
    if (folder.empty())
        return;
    Window().Show(platform::MapPath(folder + SplashImage));
}

void CSplash::Pump()
{
    Window().Pump();
}

void CSplash::Hide()
{
    Window().Hide();
}

bool CSplash::IsShown()
{
    return Window().IsShown();
}
