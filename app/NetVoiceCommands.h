#pragma once

#include <cstdint>

// The developers' commands of voice chat, for tests and scripted sessions:
//   Net.Voice                         the codecs offered, and the voice state, codec, targets, mute mask and counts,
//                                     to the trace
//   Net.VoiceTargets MASK|host|-host  the transmit targets as the chat line's target sets them: a mask of player
//                                     numbers, the host's number alone, or every number but the host's
//   Net.VoiceEnabled PLAYER|host|self 0|1  a player's voice heard or excluded, as a peer's voice switch does
//   Net.VoiceFile NAME                the file microphones play the wave file NAME of the file system
void RegisterNetVoiceConsoleEntries();

int32_t NetVoiceCommand();
int32_t NetVoiceTargetsCommand(const char* text);
int32_t NetVoiceEnabledCommand(const char* text);
int32_t NetVoiceFileCommand(const char* text);
