#pragma once

// The developers' console entries of talks and hints: "Game.PlayTalk NAME" plays a talk of the language table, and
// the assistant's global switch (ConsoleNames::GamePlayTalk, ConsoleNames::GameAssistant). Neither is open to scripts.
void RegisterTalkCommands();
