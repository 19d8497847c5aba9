#include "ui/HudControls.h"

#include "core/CStr.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "core/Translation.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "ui/ObjectDisplayName.h"

#include <algorithm>

CBlinkButton::CBlinkButton() : m_blinkTick(InterfaceTick()) {}

CBlinkButton::~CBlinkButton() = default;

void CBlinkButton::Draw(uint32_t flags)
{
    StepBlink(InterfaceTick());
    CLayoutButton::Draw(flags);
}

int32_t CBlinkButton::StepBlink(uint32_t tick)
{
    if (m_blink == 0 || (GetFlags() & DisabledFlag) != 0 || tick - m_blinkTick < BlinkTicks)
        return 0;
    m_blinkTick = tick;
    ModifyFlags(CheckedFlag, (GetFlags() & CheckedFlag) != 0 ? 0 : 1);
    return 1;
}

CProgressText::~CProgressText() = default;

int32_t CProgressText::SetProgress(int32_t total, int32_t progress)
{
    if (total == m_total && progress == m_progress)
        return 0;
    m_total = total;
    m_progress = progress;
    Update();
    return 1;
}

int32_t CProgressText::DoneHeight(int32_t height) const
{
    if (!ShowsDone())
        return 0;
    const int64_t left = std::max<int64_t>(static_cast<int64_t>(m_total) - m_progress, 0);
    return height - static_cast<int32_t>(static_cast<int64_t>(height) * left / m_total);
}

CCursorObjectTooltip::~CCursorObjectTooltip()
{
    if (m_object != nullptr)
        m_object->Release();
}

CWStr CCursorObjectTooltip::ObjectName(const CGeneric* object)
{
    CWStr name;
    GetObjectDisplayName(const_cast<CGeneric*>(object), name);
    return name;
}

int32_t CCursorObjectTooltip::SetObject(CGeneric* object)
{
    if (object != nullptr)
        object->AddRef();
    if (m_object != nullptr)
        m_object->Release();
    m_object = object;
    const int32_t x = GetMouseX();
    const int32_t y = GetMouseY();
    return CreateText(ObjectName(object), SIfRect{x, y, x, y}, 0, nullptr, 0, 0, 0, 0, 0, 0);
}

int32_t CCursorObjectTooltip::OnTimer(uint32_t tick)
{
    if (tick == m_lastTick)
        return 1;
    m_lastTick = tick;
    if (m_object != nullptr && (m_object->GetFlags() & CGeneric::FlagActive) != 0)
    {
        const CWStr name = ObjectName(m_object);
        if (name != GetText())
            SetText(name);
        return 1;
    }
    if ((GetFlags() & HiddenFlag) == 0)
    {
        ModifyFlags(HiddenFlag, 1);
        Update();
    }
    return 1;
}

CUnitsTabControl::~CUnitsTabControl() = default;
