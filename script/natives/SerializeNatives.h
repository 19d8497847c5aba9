#pragma once

class CNativeTable;

// The natives through which a script's command 1 saves and loads its variables in the current script stream:
// SerializeInt (a number), SerializeRef (an object the variable holds a counted reference to) and
// SerializePlayerRef (a player, not counted). Outside a save or load, or on a variable the script cannot write,
// they report and do nothing.
void BindSerializeNatives(CNativeTable& table);
