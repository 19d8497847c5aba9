#include "ui/services/CInterfaceService.h"

#include "app/state/GameFlowValues.h"
#include "core/Format.h"
#include "core/TraceLog.h"
#include "core/Utf8Text.h"

void CInterfaceService::AppendCommandShortcutText(int32_t, CWStr&) {}

int32_t CInterfaceService::SaveInterfaceState(CStream&, int32_t, int32_t)
{
    return 1;
}

int32_t CInterfaceService::LoadInterfaceState(CStream&, int32_t, int32_t)
{
    return 1;
}

void CInterfaceService::SetWorldViewMode(int32_t, int32_t) {}

CStr CInterfaceService::GetProfileSaveFolder()
{
    return GetSaveFolderFor(0, g_bRPGGame);
}

CStr CInterfaceService::GetSaveFolderFor(int32_t campaignGroup, int32_t rpg)
{
    constexpr int32_t NetworkGroup = 255;
    CStr folder("Players\\Default\\");
    if (campaignGroup == NetworkGroup)
        folder += rpg != 0 ? "Network-RPG" : "Network-RTS";
    else if (campaignGroup >= 1 && campaignGroup < NetworkGroup)
        folder += StrFormat("Campaigns%d", campaignGroup);
    else
        folder += rpg != 0 ? "RPG" : "Skirmish";
    folder += '\\';
    return folder;
}

void CInterfaceService::ShowScreenMessage(const CWStr& text)
{
    TraceLog("%s\n", Utf16ToUtf8(text.c_str()).c_str());
}

CWStr CInterfaceService::GetProfileName()
{
    return CWStr();
}

// Without an interface the colour's number stands for its value.
CWStr CInterfaceService::WrapPlayerColourName(const CWStr& text, int32_t colour)
{
    return WStrFormat(u"<0x%X>%s<*>", static_cast<uint32_t>(colour), text.c_str());
}

void CInterfaceService::ResetInterface(int32_t, int32_t, int32_t) {}

void CInterfaceService::ClearDialogState() {}

void CInterfaceService::FrontEndOnStateChange(int32_t) {}

void CInterfaceService::AddWorld(CW*) {}

void CInterfaceService::ForgetWorld(CW*) {}

void CInterfaceService::SetController(CLocalPlayer*) {}

bool CInterfaceService::GetCursorCell(float&, float&)
{
    return false;
}

CGeneric* CInterfaceService::GetCursorObject()
{
    return nullptr;
}

int32_t CInterfaceService::GetShownLevel()
{
    return 0;
}

bool CInterfaceService::SwitchToWorld(CW*, int32_t)
{
    return false;
}

uint32_t CInterfaceService::GetInterfaceFlags()
{
    return 0;
}

void CInterfaceService::OnBenchmarkStart() {}

void CInterfaceService::LoadKeyBindings() {}

void CInterfaceService::ReadKeyboardLayoutNames() {}
