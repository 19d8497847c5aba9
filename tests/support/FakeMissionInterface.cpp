/*
 * Installs itself as the interface service and puts the former one back on destruction, so nested
 * fakes must be destroyed in reverse order. View queries read the public fields a test sets, while
 * the notifications append text to separate lists that Clear empties without touching those
 * fields.
 */
#include "tests/support/FakeMissionInterface.h"

#include "app/state/CGame.h"
#include "core/Utf8Text.h"

namespace testsupport
{

FakeMissionInterface::FakeMissionInterface() : m_previous(TService<CInterfaceService>::Install(this)) {}

FakeMissionInterface::~FakeMissionInterface()
{
    TService<CInterfaceService>::Install(m_previous);
}

int32_t FakeMissionInterface::GetInterfaceLayout(int32_t index)
{
    // With currentView 2, an index of 2 or -1 gives 2 and an index of 1 gives -1.
    return index == -1 || index == currentView ? currentView : -1;
}

int32_t FakeMissionInterface::GetInterfaceLayoutEntry(int32_t view, int32_t index)
{
    if (view < 0 || view != currentView)
        return -1;
    // With currentSlot 1, index -1 reads cameras[1]; a slot of 4 or -2 gives -1.
    const int32_t slot = index == -1 ? currentSlot : index;
    return slot >= 0 && slot < static_cast<int32_t>(cameras.size()) ? cameras[static_cast<size_t>(slot)] : -1;
}

int32_t FakeMissionInterface::GetCameraWorldSlot(int32_t camera)
{
    return camera >= 0 ? camera % 4 : -1;
}

bool FakeMissionInterface::SwitchToWorld(CW* world, int32_t force)
{
    m_switches.push_back("SwitchToWorld " + std::to_string(CGame::FindWorldSlot(world)) + " " + std::to_string(force));
    return switchResult;
}

void FakeMissionInterface::OnConsoleText(const CWStr& text)
{
    m_consoleTexts.push_back(Utf16ToUtf8(text.c_str()));
}

void FakeMissionInterface::OnGoalChanged(int32_t goal, int32_t state, int32_t enabled)
{
    m_goalChanges.push_back(std::to_string(goal) + ", " + std::to_string(state) + ", " + std::to_string(enabled));
}

void FakeMissionInterface::Clear()
{
    m_consoleTexts.clear();
    m_goalChanges.clear();
    m_switches.clear();
}

} // namespace testsupport
