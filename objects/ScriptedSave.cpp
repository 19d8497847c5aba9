/*
 * Writes the common start of a script-driven object's saved form, stopping at the first step that
 * fails.
 */
#include "objects/ScriptedSave.h"

CObjectArchive* ScriptedArchive(CStream& stream)
{
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    if (archive == nullptr)
        stream.SetState(CStream::StateNotAllowed);
    return archive;
}

CObjectArchive* SaveScriptedHead(CActive& object, CStream& stream, CScriptInstance* script)
{
    // The qualified call bypasses virtual dispatch, so an override of Save can call this without
    // recursing.
    if (object.CActive::Save(stream) == 0)
        return nullptr;
    CObjectArchive* archive = ScriptedArchive(stream);
    if (archive == nullptr || CScriptInstance::SaveInstance(*archive, script) == 0)
        return nullptr;
    return archive;
}
