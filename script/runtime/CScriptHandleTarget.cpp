/*
 * Unbinds a dying object from the handle table that knows it.
 */
#include "script/runtime/CScriptHandleTarget.h"

#include "script/runtime/CScriptHandles.h"

CScriptHandleTarget::~CScriptHandleTarget()
{
    if (m_scriptHandles != nullptr)
    {
        m_scriptHandles->Forget(*this);
    }
}
