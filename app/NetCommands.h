#pragma once

#include <cstdint>

// The developers' commands of network play, for tests and scripted sessions on 127.0.0.1:
//   Net.Host NAME PORT [PASSWORD]     hosts the session NAME on PORT (0: any free port); the trace names the port
//                                     ("Net.Host listening on 127.0.0.1:PORT")
//   Net.Join ADDRESS[:PORT] [PASSWORD] joins the first session that answers at the address (the default port without
//                                     one)
//   Net.Chat TEXT                     a chat line to every player
//   Net.Status                        the state word and the slots to the trace
//   Net.Close                         leaves the session
//   Net.WhenPlayers N LINE            runs LINE at the next frame once the session has N players (at once when it
//                                     has them already)
//   Net.WhenAlone LINE                runs LINE at the next frame once every other player has left the session
//   Net.SendFile PLAYER NAME          sends the file NAME of the file system to the player (a slot number or a
//                                     player's name); the trace names the file's id
// While a session of these commands runs, what the session reports goes to the trace: "Net: player list ...",
// "Net: player joined/left SLOT NAME", "Net: chat SLOT TEXT", "Net: connect result CODE NAME", "Net: host ...",
// "Net: file received SLOT ID NAME".
// Passwords never reach the history or the trace.

void RegisterNetConsoleEntries();

int32_t NetHostCommand(const char* text);
int32_t NetJoinCommand(const char* text);
int32_t NetChatCommand(const char* text);
int32_t NetStatusCommand();
int32_t NetCloseCommand();
int32_t NetWhenPlayersCommand(const char* text);
int32_t NetWhenAloneCommand(const char* text);
int32_t NetSendFileCommand(const char* text);
// Forgets the lines waiting for players (tests).
void ResetNetCommands();
