#pragma once

// The developers' console entries of talks, hints and watching: "Game.PlayTalk NAME" plays a talk of the language
// table, the assistant's global switch, and "Game.BecomeObserver" (ConsoleNames::GamePlayTalk, GameAssistant,
// GameBecomeObserver). None is open to scripts.
void RegisterTalkCommands();
