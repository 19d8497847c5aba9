#pragma once

#include "ui/services/CInterfaceService.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CW;

namespace testsupport
{

// Stands in for the game interface while it lives, for what the mission scripts reach: records the console texts
// (as UTF-8), the goal changes ("goal, state, enabled") and the world switches ("SwitchToWorld <slot> <force>"),
// and answers the view queries from its own table of views. Out of the box there is no view at all.
class FakeMissionInterface : public CInterfaceService
{
public:
    FakeMissionInterface();
    ~FakeMissionInterface() override;

    // The current view (-1: none) and its camera per world slot (-1: no entry), the current entry's slot.
    int32_t currentView = -1;
    std::array<int32_t, 4> cameras{-1, -1, -1, -1};
    int32_t currentSlot = 0;
    // What SwitchToWorld answers.
    bool switchResult = true;

    int32_t GetInterfaceLayout(int32_t index) override;
    int32_t GetInterfaceLayoutEntry(int32_t view, int32_t index) override;
    // Camera n shows world slot n % 4.
    int32_t GetCameraWorldSlot(int32_t camera) override;
    bool SwitchToWorld(CW* world, int32_t force) override;
    void OnConsoleText(const CWStr& text) override;
    void OnGoalChanged(int32_t goal, int32_t state, int32_t enabled) override;

    const std::vector<std::string>& ConsoleTexts() const { return m_consoleTexts; }
    const std::vector<std::string>& GoalChanges() const { return m_goalChanges; }
    const std::vector<std::string>& Switches() const { return m_switches; }
    void Clear();

private:
    CInterfaceService* m_previous;
    std::vector<std::string> m_consoleTexts;
    std::vector<std::string> m_goalChanges;
    std::vector<std::string> m_switches;
};

} // namespace testsupport
