#pragma once

#include "core/CWStr.h"
#include "ui/SpeechWindow.h"

#include <cstdint>
#include <vector>

class CGeneric;
class CLocalPlayer;
class CRPGUnit;

// The role-playing screens: trading with a merchant, a depot, and hiring another side's character. Each lists its
// deals as a choice window beside the player's character; choosing a deal sends its command to the selection
// through the local player, so every peer's units carry it out alike.
enum class ERPGScreen : int32_t
{
    Trade,
    Depot,
    Hire,
};

struct SRPGDeal
{
    CWStr text;
    int32_t command = 0; // 0: closes the screen
    int32_t type = -1;
    int32_t value = 0; // a count, or a worn piece's slot
    int32_t enabled = 1;
};

// What the screen offers the unit with its partner (a merchant, a depot, a character); the last deal closes it.
std::vector<SRPGDeal> ListRPGDeals(ERPGScreen screen, CRPGUnit& unit, CGeneric* partner);
// Sends an enabled deal's command through the controller; 0 for a disabled deal and the closing one.
int32_t SendRPGDeal(CLocalPlayer& controller, CGeneric* partner, const SRPGDeal& deal);

// The screen's window: its deals, a line each (a disabled one in brackets); a click on a line chooses it, and the
// list is built again after every choice.
class CRPGScreenWindow : public CSpeechWindow
{
public:
    int32_t Open(ERPGScreen screen, CRPGUnit* unit, CGeneric* partner, int32_t x, int32_t y);
    // The deal under a screen point chosen: 1 when a command left; the closing deal closes the window.
    int32_t ChooseAt(int32_t x, int32_t y);
    int32_t OnLButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    const std::vector<SRPGDeal>& GetDeals() const { return m_deals; }

    // Hides the window and takes it off the desktop.
    void Hide();

private:
    static CWStr ScreenText(const std::vector<SRPGDeal>& deals);

    ERPGScreen m_screen = ERPGScreen::Trade;
    CRPGUnit* m_unit = nullptr;     // counted
    CGeneric* m_partner = nullptr;  // counted
    std::vector<SRPGDeal> m_deals;

public:
    ~CRPGScreenWindow() override;
};

// The one open screen of the interface: a new one replaces it; closing hides it and lets it go. 1 when shown.
int32_t OpenRPGScreen(ERPGScreen screen, CGeneric* unit, CGeneric* partner);
void CloseRPGScreen();
CRPGScreenWindow* GetOpenRPGScreen();
