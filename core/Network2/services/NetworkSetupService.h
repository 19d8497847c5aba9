#pragma once

#include "core/CGuid.h"
#include "core/TService.h"

#include <array>
#include <cstdint>
#include <vector>

class CIfDialog;
struct CSavePlayersRecord;

// A network save a player of the set-up owns: the save's file id and the position the player had in that game.
struct SNetSaveRecord
{
    CGuid id;
    int32_t nPosition = -1;
};
// The save lists of the set-up, one per session player number.
using NetSaveLists = std::array<std::vector<SNetSaveRecord>, 8>;

// 1 when the save is a network save and every position used among the first eight is owned, with the save's id and
// that position, by a player of one of the lists.
int32_t IsNetworkSaveAvailable(const CSavePlayersRecord& save, const NetSaveLists& lists);
// 1 when a list holds the save's id with that position.
int32_t HasNetworkSaveForPlayer(const CGuid& save, int32_t position, const NetSaveLists& lists);

// What the front end and the game dialogs ask of the network set-up wizard: the events of its menu screens (4 to 7),
// the start button of its set-up page, and the front end's role-playing menu mode. The bodies here do the least (no
// wizard: the front end goes on by itself); the wizard implements them and the program installs it.
class CNetworkSetupService
{
public:
    virtual ~CNetworkSetupService() = default;
    // An event of a shown network screen: 0 when the wizard handled it fully, 1 to let the front end go on.
    virtual int32_t MenuScreenProc(int32_t screen, CIfDialog* dialog, int32_t event, int32_t first, int32_t second)
    {
        (void)screen, (void)dialog, (void)event, (void)first, (void)second;
        return 1;
    }
    // Whether the network game of the set-up page can start now (its Start Session button shown or hidden).
    virtual int32_t UpdateNetworkStartButton(CIfDialog* setup)
    {
        (void)setup;
        return 0;
    }
    // The front end shows its role-playing menus (non-zero) or its strategy menus.
    virtual void SetFrontEndRPGMode(int32_t mode) { (void)mode; }
};

inline CNetworkSetupService& NetworkSetupService()
{
    return TService<CNetworkSetupService>::Get();
}
