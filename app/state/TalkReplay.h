#pragma once

// The developers' console command that replays a stored dialog scene (ConsoleNames::GameReplayTalk).
void RegisterTalkReplayCommands();
