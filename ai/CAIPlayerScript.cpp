// The computer player's AI script: attaching one by name or taking an instance the game start prepared.
#include "ai/CAIPlayer.h"
#include "core/CStr.h"
#include "core/TraceLog.h"
#include "players/CPlayer.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"

#include <cstring>

bool CAIPlayer::IsPlainScriptName(const char* name)
{
    // A name is joined into a path below the scripts' folder: nothing in it may name another folder or a drive.
    if (name == nullptr || *name == '\0')
        return false;
    return std::strpbrk(name, "\\/:") == nullptr && std::strstr(name, "..") == nullptr;
}

int32_t CAIPlayer::AttachScript(const char* name)
{
    if (!IsPlainScriptName(name))
    {
        TraceLog("Computer player: the AI script name \"%s\" is refused\n", name != nullptr ? name : "(null)");
        return 0;
    }
    const CStr path = CStr(ScriptFolder) + name + ScriptExtension;
    CCompiledScript* module = CCompiledScript::GetByFileName(path.c_str());
    if (module == nullptr)
        return 0;
    CScriptInstance* script = CScriptInstance::Create(module, m_pPlayer);
    // The instance holds a reference of its own.
    CCompiledScript::Release(module);
    if (script == nullptr)
        return 0;
    // The script held so far is told that it stops and goes before the new one starts.
    DropScript();
    m_pScript = script;
    m_pScript->CallCommand0(ScriptCommandStart);
    m_pScript->Step();
    return 1;
}

void CAIPlayer::SetScriptInstance(CScriptInstance* script)
{
    if (script == m_pScript)
        return;
    DropScript();
    m_pScript = script;
    if (m_pScript == nullptr)
        return;
    m_pScript->SetObject(m_pPlayer);
    m_pScript->CallCommand0(ScriptCommandStart);
    m_pScript->Step();
}
