#pragma once

#include "core/ArrayTypes.h"
#include "core/CRefCountedPtr.h"
#include "core/CStr.h"
#include "core/CStrArray.h"
#include "core/CWStrArray.h"
#include "core/INTERFACE3/CIfDialog.h"

#include <cstdint>

// Control ids of the campaign selection (templates 15534 and 165, the second without the description).
namespace CampaignSelectControl
{
inline constexpr int32_t Title = 1426;
inline constexpr int32_t Campaigns = 1427;
inline constexpr int32_t Description = 1428;
inline constexpr int32_t Difficulty = 1016;
inline constexpr int32_t Ok = 1445;
inline constexpr int32_t Load = 272;
inline constexpr int32_t Back = 1;
inline constexpr int32_t Exit = 128;
inline constexpr int32_t WithDescription = 15534;
inline constexpr int32_t WithoutDescription = 165;
} // namespace CampaignSelectControl

// The campaign selection of a campaign group: the group's campaigns (those the player has not unlocked marked and
// not to be started), the chosen one's description and difficulties; OK or a double click starts the campaign once
// the dialog has closed, the other buttons go to the front end.
class CCampaignSelectDialog : public CIfDialog
{
public:
    static constexpr int32_t DialogKind = 16;

    CCampaignSelectDialog();
    // Ends the background when it is still open.
    ~CCampaignSelectDialog() override;
    int32_t GetDialogKind() override { return DialogKind; }

    // The screen behind the dialog (null: none).
    CRefCountedPtr<CIfDialog> background;
    // 1: the title reads as a campaign's, 0: as a tutorial's.
    int32_t campaignTitle = 0;
    // One entry per campaign, in the lister's order.
    CStrArray scriptNames;
    CWStrArray names;
    CWStrArray descriptions;
    CWStrArray disabledDescriptions;
    CIntArray disabled;
    // The confirmed campaign (empty until one is) and its difficulty (-1: none).
    CStr chosenScript;
    int32_t chosenDifficulty = -1;
};

// Opens the selection (modal, not pausing) from template 15534 when some campaign has a description for its state,
// else from 165; null when the template cannot be built.
CCampaignSelectDialog* ShowCampaignSelection(const CStrArray& scriptNames, const CWStrArray& names,
                                             const CWStrArray& descriptions, const CWStrArray& disabledDescriptions,
                                             const CIntArray& disabled, int32_t campaignTitle, CIfDialog* background);
int32_t CampaignSelectProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam);
