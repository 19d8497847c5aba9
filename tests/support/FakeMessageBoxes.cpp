/*
 * Swaps the platform's message box backend for a static recorder and overrides three environment
 * variables, undoing both on destruction. The backend is a plain static function with no instance
 * pointer, so g_current carries each box to the living object. The old values are read in the
 * initialiser list, before the constructor body overwrites them.
 */
#include "tests/support/FakeMessageBoxes.h"

#include "platform/Environment.h"

#include <cstdlib>

namespace testsupport
{

namespace
{

FakeMessageBoxes* g_current = nullptr;

// An empty optional unsets the name instead of leaving an empty string, which getenv would report
// as present.
void Restore(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

} // namespace

FakeMessageBoxes::FakeMessageBoxes(bool noMessageBox)
    : m_previous(platform::GetMessageBoxBackend()), m_display(platform::GetEnvironmentValue("DISPLAY")),
      m_noMessageBox(platform::GetEnvironmentValue("TARNHELVE_NO_MESSAGEBOX")),
      m_videoDriver(platform::GetEnvironmentValue("SDL_VIDEODRIVER"))
{
    setenv("DISPLAY", ":99", 1);
    unsetenv("SDL_VIDEODRIVER");
    if (noMessageBox)
        setenv("TARNHELVE_NO_MESSAGEBOX", "1", 1);
    else
        unsetenv("TARNHELVE_NO_MESSAGEBOX");
    g_current = this;
    platform::SetMessageBoxBackend(&Record);
}

FakeMessageBoxes::~FakeMessageBoxes()
{
    platform::SetMessageBoxBackend(m_previous);
    g_current = nullptr;
    Restore("DISPLAY", m_display);
    Restore("TARNHELVE_NO_MESSAGEBOX", m_noMessageBox);
    Restore("SDL_VIDEODRIVER", m_videoDriver);
}

bool FakeMessageBoxes::Record(const std::string& title, const std::string& text, platform::MessageBoxKind kind)
{
    (void)kind;
    if (g_current == nullptr)
        return false;
    g_current->m_boxes.push_back(title + ": " + text);
    return true;
}

} // namespace testsupport
