#pragma once

// The developers' console command that replays a stored dialog scene (ConsoleNames::GameReplayTalk).
void RegisterTalkReplayCommands();

// Asks the game step to end the running talk-scene replay once the worlds have ticked (the replayed script asks it
// from inside its own world's tick); nothing while no replay runs.
void RequestTalkReplayEnd();
