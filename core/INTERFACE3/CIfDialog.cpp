#include "core/INTERFACE3/CIfDialog.h"

#include <atomic>

namespace
{

// The program's dialog templates: their controls with number, kind and width.
struct SControlTemplate
{
    int32_t number;
    bool progress;
    int32_t width;
};

struct SDialogTemplate
{
    int32_t number;
    std::vector<SControlTemplate> controls;
};

const std::vector<SDialogTemplate>& Templates()
{
    // The loading screen with the level's name, and the compact one of the front end's background scene.
    static const std::vector<SDialogTemplate> templates = {
        {15531, {{1387, false, 320}, {1388, true, 400}, {1634, false, 640}}},
        {15563, {{1388, true, 400}}},
    };
    return templates;
}

} // namespace

int32_t CIfProgress::SetPos(int32_t pos)
{
    const int32_t kept = pos < m_low ? m_low : (pos > m_high ? m_high : pos);
    if (kept == m_pos)
        return 0;
    m_pos = kept;
    return 1;
}

CIfDialog* CIfDialog::CIfDialogFromTemplate(int32_t templateNumber, int32_t styleSet)
{
    for (const SDialogTemplate& entry : Templates())
    {
        if (entry.number != templateNumber)
            continue;
        auto* dialog = new CIfDialog;
        dialog->m_template = templateNumber;
        dialog->m_styleSet = styleSet;
        for (const SControlTemplate& control : entry.controls)
        {
            std::unique_ptr<CIfControl> made =
                control.progress ? std::make_unique<CIfProgress>() : std::make_unique<CIfControl>();
            made->m_number = control.number;
            made->m_width = control.width;
            dialog->m_controls[control.number] = std::move(made);
        }
        return dialog;
    }
    return nullptr;
}

CIfControl* CIfDialog::GetControl(int32_t number) const
{
    const auto found = m_controls.find(number);
    return found != m_controls.end() ? found->second.get() : nullptr;
}

CIfProgress* CIfDialog::GetProgress(int32_t number) const
{
    return dynamic_cast<CIfProgress*>(GetControl(number));
}

SMarkupSize MeasureMarkupText(const CWStr& text, int32_t)
{
    return {static_cast<int32_t>(text.GetLength()) * MarkupCharWidth, MarkupLineHeight};
}

namespace
{
std::atomic<int32_t> s_styleSetCount{0};
} // namespace

int32_t GetStyleSetCount()
{
    return s_styleSetCount;
}

void SetStyleSetCount(int32_t count)
{
    s_styleSetCount = count;
}
