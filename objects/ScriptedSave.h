#pragma once

#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "objects/CActive.h"
#include "script/runtime/CScriptInstance.h"

// The head that every script-driven object's saved form starts with: its active-object part, then the record of its
// script instance. Both need an object archive: another stream is refused (state "not allowed").

// The stream as an object archive; another stream is refused (state "not allowed") and gives null.
CObjectArchive* ScriptedArchive(CStream& stream);

// Writes the head; the archive for the rest of the form, or null when the stream failed.
CObjectArchive* SaveScriptedHead(CActive& object, CStream& stream, CScriptInstance* script);

// Reads the head back. Before the new instance is read, `dropScript` lets go of the old one (the object's script
// pointer must be null afterwards). The archive for the rest of the form, or null when the stream failed.
template <class DropScript>
CObjectArchive* LoadScriptedHead(CActive& object, CStream& stream, CScriptInstance*& script, DropScript dropScript)
{
    if (object.CActive::Load(stream) == 0)
        return nullptr;
    CObjectArchive* archive = ScriptedArchive(stream);
    if (archive == nullptr)
        return nullptr;
    dropScript();
    if (CScriptInstance::LoadInstance(*archive, script, &object) == 0)
        return nullptr;
    return archive;
}
