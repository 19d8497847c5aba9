#pragma once

class CNativeTable;

// The ScriptPlayer natives that build a scene for the human player on this machine: talks (lines, lines spoken
// together, pauses, camera looks) played by the local controller and written down by the player's mission host, the
// interface prepared for a talk, its locks, visibility and letterbox bars, the camera placed, moved or following a
// unit, and the dialog that recreates the player's RPG character. Each acts only for the player this machine plays;
// for any other it ends silently.
void BindTalkNatives(CNativeTable& table);
