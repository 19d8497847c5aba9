#pragma once

#include "platform/Clipboard.h"

namespace platform
{

// The window system's clipboard.
class SdlClipboard final : public Clipboard
{
public:
    bool SetText(const std::string& text) override;
    bool GetText(std::string& text) override;
};

} // namespace platform
