#pragma once

#include <cstdint>
#include <span>

class CNativeTable;

// What a command native takes after the object: nothing (N), one value (V), a point (P), two points (L), an object
// (O) or an object-type id (T).
enum class CommandShape : uint8_t
{
    N,
    V,
    P,
    L,
    O,
    T,
};

// One command native: its name, the command it sends, its argument shape and the parameter kind with which the
// command reaches a unit's or platoon's script (-1 for the building and record commands, which never do).
struct CommandNativeRow
{
    const char* name;
    uint16_t command;
    CommandShape shape;
    int8_t kind;
};

namespace commandnatives
{
// Every command native in ascending order of command number.
std::span<const CommandNativeRow> Rows();
// The script classes that offer them, each at an index of its own.
inline constexpr const char* const ClassNames[] = {"ScriptUnit", "Class7", "ScriptPlatoon"};
// The script classes whose EndCommand(int) ends the command their object's script took.
inline constexpr const char* const EndCommandClasses[] = {"ScriptGameObject", "ScriptUnit", "Class7", "ScriptPlatoon"};
// Argument words a native of the shape takes, the object included.
int32_t Arity(CommandShape shape);
} // namespace commandnatives

// Binds the command natives of the unit, class 7 and platoon scripts by name. Each builds a command record with its
// number and arguments and hands it at once to the object's command entry; the receiver keeps what it needs. Binds
// EndCommand too, by which a script ends the command it took.
void BindCommandNatives(CNativeTable& table);
