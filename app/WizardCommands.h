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
//                         other player left)
// While the wizard has the session's events, chat lines and players leaving also go to the trace ("Wizard: chat
// SLOT TEXT", "Wizard: player left SLOT").

void RegisterWizardConsoleEntries();

int32_t WizardSetupCommand();
int32_t WizardHelloCommand();
int32_t WizardReadyCommand(const char* text);
int32_t WizardStatusCommand();
int32_t WizardWhenCommand(const char* text);
// Forgets the chat lines received (tests).
void ResetWizardCommands();
