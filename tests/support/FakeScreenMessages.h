#pragma once

#include "ui/services/CInterfaceService.h"

#include <string>
#include <vector>

namespace testsupport
{

// Stands in for the game interface while it lives: records the on-screen messages (as UTF-8) and the interface
// calls of the logic; the rest answers as the interface's own least bodies do.
class FakeScreenMessages : public CInterfaceService
{
public:
    FakeScreenMessages();
    ~FakeScreenMessages() override;

    void ShowScreenMessage(const CWStr& text) override;
    void SetWorldViewMode(int32_t tunnel, int32_t view) override;
    void RebuildGameInterface(CW* world, uint32_t oldOptions, uint32_t newOptions) override;
    void PrepareInterfaceToTalk(int32_t enter, int32_t topPercent, int32_t bottomPercent, uint32_t colour) override;

    const std::vector<std::string>& Messages() const { return m_messages; }
    const std::vector<std::string>& Calls() const { return m_calls; }

private:
    CInterfaceService* m_previous;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_calls;
};

} // namespace testsupport
