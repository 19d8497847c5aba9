#pragma once

#include <cstdint>

// The developers' commands of the network set-up wizard without its pages, for tests and scripted sessions (after
// Net.Host or Net.Join):
//   Wizard.Setup          the wizard takes the session's events and set-up messages as its pages do; the host seats
//                         itself
//   Wizard.Hello          this computer's scripts list: a client reports it to the host, which then welcomes and
//                         seats it
//   Wizard.Ready 0|1      a client's ready state to the host
//   Wizard.Status         the slot table and the ready mask to the trace ("Wizard.Status ready=0x.. slots=..."), on
//                         the host also the file table ("Wizard.Files records=N complete=K")
//   Wizard.When COND LINE runs LINE at a frame once COND holds: "players N" (N players in the session), "humans N"
//                         (N human players seated), "settled N" (N humans seated and every client among them ready),
//                         "chats N" (N chat lines received), "chat TEXT" (a chat line TEXT received), "alone" (no
//                         other player left), "leavable" (a client, or a host with no other player left)
//   Wizard.Host NAME PORT [RPG]  hosts a session (as Net.Host) and opens the host's set-up page without the front
//                         end; "RPG" makes it a role-playing session
//   Wizard.Join ADDRESS[:PORT]    joins a session (as Net.Join); the client's set-up page opens once joined
//   Wizard.Control ID     a click on a control of the open page (an automatic check box turns first; on a client
//                         a slot's text asks for the slot)
//   Wizard.Select ID LINE a line chosen in a combo or list box of the page: its number or a text it contains
//   Wizard.Text ID TEXT   a text entered with Enter in a box of the page (the chat input, 1373)
//   Wizard.NetworkSaves 0|1  whether the host page offers loading a network save
// The page gets its timer event with every game tick; Wizard.When also knows "level TEXT" (the selected level's
// name contains TEXT) and "running" (the network game has started).
// While the wizard has the session's events, chat lines and players leaving also go to the trace ("Wizard: chat
// SLOT TEXT", "Wizard: player left SLOT").

void RegisterWizardConsoleEntries();

int32_t WizardSetupCommand();
int32_t WizardHelloCommand();
int32_t WizardReadyCommand(const char* text);
int32_t WizardStatusCommand();
int32_t WizardWhenCommand(const char* text);
int32_t WizardHostCommand(const char* text);
int32_t WizardJoinCommand(const char* text);
int32_t WizardControlCommand(const char* text);
int32_t WizardSelectCommand(const char* text);
int32_t WizardTextCommand(const char* text);
// The open headless page's timer event, and its close once the game start or Back let it go (every game tick).
void StepHeadlessWizardPage();
// Forgets the chat lines received and the headless page (tests).
void ResetWizardCommands();
