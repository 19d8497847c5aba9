#pragma once

#include <string>

namespace platform
{

// The system clipboard's text (UTF-8). The window system's one is installed while the main window exists; without
// it a clipboard of the process stands in (tests, headless runs).
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual bool SetText(const std::string& text) = 0;
    // False when the clipboard holds no text.
    virtual bool GetText(std::string& text) = 0;
};

class MemoryClipboard final : public Clipboard
{
public:
    bool SetText(const std::string& text) override;
    bool GetText(std::string& text) override;

private:
    std::string m_text;
    bool m_hasText = false;
};

Clipboard& GetClipboard();
// Installs a clipboard (null: the process's own). Not owned.
void SetClipboard(Clipboard* clipboard);

} // namespace platform
