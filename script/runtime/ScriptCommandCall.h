#pragma once

#include <cstdint>

class CScriptInstance;

// What a command carries, as the script runtime hands it on: the command record's fields with the target as the
// object's script handle.
struct ScriptCommandFields
{
    int32_t number = 0;
    // Cell x, cell y and level of the first and second position.
    uint8_t pos1[3] = {};
    uint8_t pos2[3] = {};
    uint32_t param = 0;
    // The first object-type id (-1 none).
    int32_t typeId = -1;
    // Script handle of the target object (0 none).
    uint32_t target = 0;
};

// The highest argument kind; above it the script is not called.
inline constexpr int32_t MaxScriptArgumentKind = 14;

// Calls the command entry of the command's number with the arguments the argument kind selects and answers the
// script's answer (0 when it has no entry, or the kind is above 14). Bytes go as unsigned values, except the first
// position's x of kind 1 (and of kind 2 for a unit), which goes as a signed byte.
int32_t CallScriptCommand(CScriptInstance& instance, const ScriptCommandFields& fields, int32_t kind,
                          bool receiverIsPlatoon);
