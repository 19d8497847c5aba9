#pragma once

#include "platform/MessageBox.h"

#include <optional>
#include <string>
#include <vector>

namespace testsupport
{

// Stands in for the window system's message box while it lives: a display is named and TARNHELVE_NO_MESSAGEBOX is
// cleared (unless the test asks for it), and every box shown is recorded as "title: text" instead of waiting for
// anyone. The environment and the backend before it come back afterwards. One at a time.
class FakeMessageBoxes
{
public:
    explicit FakeMessageBoxes(bool noMessageBox = false);
    ~FakeMessageBoxes();
    FakeMessageBoxes(const FakeMessageBoxes&) = delete;
    FakeMessageBoxes& operator=(const FakeMessageBoxes&) = delete;

    const std::vector<std::string>& Boxes() const { return m_boxes; }

private:
    static bool Record(const std::string& title, const std::string& text, platform::MessageBoxKind kind);

    platform::MessageBoxBackend m_previous;
    std::optional<std::string> m_display;
    std::optional<std::string> m_noMessageBox;
    std::optional<std::string> m_videoDriver;
    std::vector<std::string> m_boxes;
};

} // namespace testsupport
