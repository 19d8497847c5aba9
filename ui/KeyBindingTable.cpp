/*
 * Keeps the table of keyboard shortcuts and answers which key belongs to a command, what that key
 * is called and whether it is pressed. The default rows are copied into one shared Tables object
 * on first use, and callers may then edit the copies through GetKeyBindingTable. Queries by
 * command go through a lazily built command-to-row index, while event tests compare one row with a
 * key code, the game context and the held modifier keys. Names are handled as translation keys,
 * and a keyboard language can replace the general ones.
 */
#include "ui/KeyBindingTable.h"

#include "app/state/CGame.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/services/InputState.h"
#include "core/Translation.h"
#include "ui/ShortcutText.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// The key codes that have a name, in ascending order, with the translation keys of their names.
struct KeyName
{
    // Sort field of the table: KeyNameIndex searches on it, so codes must rise from entry to entry
    // without repeats.
    int32_t code;
    // Key into the translations, not display text; the caller still has to translate it.
    const char* key;
};

// An entry's position here is also its position in Tables::localNames and the index taken by
// GetKeyNameEntry. A new code must go in at its sorted place, which moves the entries after it, so
// positions should not be stored.
constexpr KeyName KeyNames[] = {
    {0x01, "translateKeyESCAPE"},
    {0x02, "translateKey1"},
    {0x03, "translateKey2"},
    {0x04, "translateKey3"},
    {0x05, "translateKey4"},
    {0x06, "translateKey5"},
    {0x07, "translateKey6"},
    {0x08, "translateKey7"},
    {0x09, "translateKey8"},
    {0x0A, "translateKey9"},
    {0x0B, "translateKey0"},
    {0x0C, "translateKeyMINUS"},
    {0x0D, "translateKeyEQUALS"},
    {0x0E, "translateKeyBACK"},
    {0x0F, "translateKeyTAB"},
    {0x10, "translateKeyQ"},
    {0x11, "translateKeyW"},
    {0x12, "translateKeyE"},
    {0x13, "translateKeyR"},
    {0x14, "translateKeyT"},
    {0x15, "translateKeyY"},
    {0x16, "translateKeyU"},
    {0x17, "translateKeyI"},
    {0x18, "translateKeyO"},
    {0x19, "translateKeyP"},
    {0x1A, "translateKeyLBRACKET"},
    {0x1B, "translateKeyRBRACKET"},
    {0x1C, "translateKeyRETURN"},
    {0x1D, "translateKeyLCONTROL"},
    {0x1E, "translateKeyA"},
    {0x1F, "translateKeyS"},
    {0x20, "translateKeyD"},
    {0x21, "translateKeyF"},
    {0x22, "translateKeyG"},
    {0x23, "translateKeyH"},
    {0x24, "translateKeyJ"},
    {0x25, "translateKeyK"},
    {0x26, "translateKeyL"},
    {0x27, "translateKeySEMICOLON"},
    {0x28, "translateKeyAPOSTROPHE"},
    {0x29, "translateKeyGRAVE"},
    {0x2A, "translateKeyLSHIFT"},
    {0x2B, "translateKeyBACKSLASH"},
    {0x2C, "translateKeyZ"},
    {0x2D, "translateKeyX"},
    {0x2E, "translateKeyC"},
    {0x2F, "translateKeyV"},
    {0x30, "translateKeyB"},
    {0x31, "translateKeyN"},
    {0x32, "translateKeyM"},
    {0x33, "translateKeyCOMMA"},
    {0x34, "translateKeyPERIOD"},
    {0x35, "translateKeySLASH"},
    {0x36, "translateKeyRSHIFT"},
    {0x37, "translateKeyMULTIPLY"},
    {0x38, "translateKeyLMENU"},
    {0x39, "translateKeySPACE"},
    {0x3A, "translateKeyCAPITAL"},
    {0x3B, "translateKeyF1"},
    {0x3C, "translateKeyF2"},
    {0x3D, "translateKeyF3"},
    {0x3E, "translateKeyF4"},
    {0x3F, "translateKeyF5"},
    {0x40, "translateKeyF6"},
    {0x41, "translateKeyF7"},
    {0x42, "translateKeyF8"},
    {0x43, "translateKeyF9"},
    {0x44, "translateKeyF10"},
    {0x45, "translateKeyNUMLOCK"},
    {0x46, "translateKeySCROLL"},
    {0x47, "translateKeyNUMPAD7"},
    {0x48, "translateKeyNUMPAD8"},
    {0x49, "translateKeyNUMPAD9"},
    {0x4A, "translateKeySUBTRACT"},
    {0x4B, "translateKeyNUMPAD4"},
    {0x4C, "translateKeyNUMPAD5"},
    {0x4D, "translateKeyNUMPAD6"},
    {0x4E, "translateKeyADD"},
    {0x4F, "translateKeyNUMPAD1"},
    {0x50, "translateKeyNUMPAD2"},
    {0x51, "translateKeyNUMPAD3"},
    {0x52, "translateKeyNUMPAD0"},
    {0x53, "translateKeyDECIMAL"},
    {0x56, "translateKeyOEM_102"},
    {0x57, "translateKeyF11"},
    {0x58, "translateKeyF12"},
    {0x64, "translateKeyF13"},
    {0x65, "translateKeyF14"},
    {0x66, "translateKeyF15"},
    {0x70, "translateKeyKANA"},
    {0x73, "translateKeyABNT_C1"},
    {0x79, "translateKeyCONVERT"},
    {0x7B, "translateKeyNOCONVERT"},
    {0x7D, "translateKeyYEN"},
    {0x7E, "translateKeyABNT_C2"},
    {0x8D, "translateKeyNUMPADEQUALS"},
    {0x90, "translateKeyCIRCUMFLEX"},
    {0x91, "translateKeyAT"},
    {0x92, "translateKeyCOLON"},
    {0x93, "translateKeyUNDERLINE"},
    {0x94, "translateKeyKANJI"},
    {0x95, "translateKeySTOP"},
    {0x96, "translateKeyAX"},
    {0x97, "translateKeyUNLABELED"},
    {0x99, "translateKeyNEXTTRACK"},
    {0x9C, "translateKeyNUMPADENTER"},
    {0x9D, "translateKeyRCONTROL"},
    {0xA0, "translateKeyMUTE"},
    {0xA1, "translateKeyCALCULATOR"},
    {0xA2, "translateKeyPLAYPAUSE"},
    {0xA4, "translateKeyMEDIASTOP"},
    {0xAE, "translateKeyVOLUMEDOWN"},
    {0xB0, "translateKeyVOLUMEUP"},
    {0xB2, "translateKeyWEBHOME"},
    {0xB3, "translateKeyNUMPADCOMMA"},
    {0xB5, "translateKeyDIVIDE"},
    {0xB7, "translateKeySYSRQ"},
    {0xB8, "translateKeyRMENU"},
    {0xC5, "translateKeyPAUSE"},
    {0xC7, "translateKeyHOME"},
    {0xC8, "translateKeyUP"},
    {0xC9, "translateKeyPRIOR"},
    {0xCB, "translateKeyLEFT"},
    {0xCD, "translateKeyRIGHT"},
    {0xCF, "translateKeyEND"},
    {0xD0, "translateKeyDOWN"},
    {0xD1, "translateKeyNEXT"},
    {0xD2, "translateKeyINSERT"},
    {0xD3, "translateKeyDELETE"},
    {0xDB, "translateKeyLWIN"},
    {0xDC, "translateKeyRWIN"},
    {0xDD, "translateKeyAPPS"},
    {0xDE, "translateKeyPOWER"},
    {0xDF, "translateKeySLEEP"},
    {0xE3, "translateKeyWAKE"},
    {0xE5, "translateKeyWEBSEARCH"},
    {0xE6, "translateKeyWEBFAVORITES"},
    {0xE7, "translateKeyWEBREFRESH"},
    {0xE8, "translateKeyWEBSTOP"},
    {0xE9, "translateKeyWEBFORWARD"},
    {0xEA, "translateKeyWEBBACK"},
    {0xEB, "translateKeyMYCOMPUTER"},
    {0xEC, "translateKeyMAIL"},
    {0xED, "translateKeyMEDIASELECT"},
};
// KeyNameCount sizes localNames and bounds the loops and range checks over this table, so adding
// or removing a name means changing the count as well.
static_assert(std::size(KeyNames) == KeyNameCount);

// The shortcut rows with their default bindings; the row order is part of the stored settings.
constexpr KeyBinding ShortcutRows[] = {
    {197, 0x7D, "translateShortcutCameraLeft", 0xCB, 0x00, 0, 0},
    {198, 0x7D, "translateShortcutCameraRight", 0xCD, 0x00, 0, 0},
    {199, 0x7D, "translateShortcutCameraUp", 0xC8, 0x00, 0, 0},
    {200, 0x7D, "translateShortcutCameraDown", 0xD0, 0x00, 0, 0},
    {201, 0x7D, "translateShortcutCameraZoomIn", 0xD1, 0x00, 0, 0},
    {202, 0x7D, "translateShortcutCameraZoomOut", 0xC9, 0x00, 0, 0},
    {203, 0x7D, "translateShortcutCameraAngleUp", 0xC7, 0x00, 0, 0},
    {204, 0x7D, "translateShortcutCameraAngleDown", 0xCF, 0x00, 0, 0},
    {205, 0x7D, "translateShortcutCameraRotateLeft", 0xD3, 0x00, 0, 0},
    {206, 0x7D, "translateShortcutCameraRotateRight", 0xD2, 0x00, 0, 0},
    {207, 0x75, "translateShortcutMenu", 0x01, 0x00, 0, 0},
    {208, 0x35, "translateShortcutSave", 0x3C, 0x38, 0, 0},
    {209, 0x35, "translateShortcutLoad", 0x3D, 0x38, 0, 0},
    {210, 0x35, "translateShortcutQuickSave", 0x3B, 0x38, 0, 0},
    {211, 0x25, "translateShortcutAlliances", 0x3F, 0x00, 0, 0},
    {214, 0x25, "translateShortcutGiveMoneyToAlly", 0x40, 0x00, 0, 0},
    {213, 0x35, "translateShortcutShowBriefing", 0x3C, 0x00, 0, 0},
    {193, 0x31, "translateShortcutShowSkillsDialog", 0x25, 0x00, 0, 0},
    {194, 0x31, "translateShortcutShowInventoryDialog", 0x17, 0x00, 0, 0},
    {219, 0x35, "translateShortcutShowLastTalkEvent", 0x39, 0x00, 0, 0},
    {220, 0x35, "translateShortcutFollow", 0x21, 0x38, 0, 0},
    {221, 0x35, "translateShortcutShowSelectedUnit", 0x52, 0x00, 0, 0},
    {298, 0x35, "translateShortcutGoToNextUnit", 0x52, 0x38, 0, 0},
    {222, 0x75, "translateShortcutShowNorth", 0x53, 0x00, 0, 0},
    {223, 0x35, "translateShortcutSetCursorObjectTooltipMode", 0x3B, 0x00, 0, 0},
    {224, 0x35, "translateShortcutSetLockedCameraMode", 0x3D, 0x00, 0, 0},
    {225, 0x35, "translateShortcutPause", 0xC5, 0x00, 0, 0},
    {226, 0x35, "translateShortcutIncreaseSpeed", 0x4E, 0x00, 0, 0},
    {227, 0x35, "translateShortcutDecreaseSpeed", 0x4A, 0x00, 0, 0},
    {228, 0x35, "translateShortcutDefaultSpeed", 0x37, 0x00, 0, 0},
    {233, 0x35, "translateShortcutRecord", 0x13, 0x00, 0, 0},
    {234, 0x37, "translateShortcutQuickRecord", 0x3A, 0x00, 0, 0},
    {235, 0x35, "translateShortcutRepeat", 0x2C, 0x00, 0, 0},
    {236, 0x35, "translateShortcutExecute", 0x2D, 0x00, 0, 0},
    {237, 0x35, "translateShortcutCreateGroup1", 0x02, 0x1D, 0, 0},
    {238, 0x35, "translateShortcutCreateGroup2", 0x03, 0x1D, 0, 0},
    {239, 0x35, "translateShortcutCreateGroup3", 0x04, 0x1D, 0, 0},
    {240, 0x35, "translateShortcutCreateGroup4", 0x05, 0x1D, 0, 0},
    {241, 0x35, "translateShortcutCreateGroup5", 0x06, 0x1D, 0, 0},
    {242, 0x35, "translateShortcutCreateGroup6", 0x07, 0x1D, 0, 0},
    {243, 0x35, "translateShortcutCreateGroup7", 0x08, 0x1D, 0, 0},
    {244, 0x35, "translateShortcutCreateGroup8", 0x09, 0x1D, 0, 0},
    {245, 0x35, "translateShortcutCreateGroup9", 0x0A, 0x1D, 0, 0},
    {246, 0x35, "translateShortcutCreateGroup10", 0x0B, 0x1D, 0, 0},
    {247, 0x35, "translateShortcutSelectGroup1", 0x02, 0x00, 0, 0},
    {248, 0x35, "translateShortcutSelectGroup2", 0x03, 0x00, 0, 0},
    {249, 0x35, "translateShortcutSelectGroup3", 0x04, 0x00, 0, 0},
    {250, 0x35, "translateShortcutSelectGroup4", 0x05, 0x00, 0, 0},
    {251, 0x35, "translateShortcutSelectGroup5", 0x06, 0x00, 0, 0},
    {252, 0x35, "translateShortcutSelectGroup6", 0x07, 0x00, 0, 0},
    {253, 0x35, "translateShortcutSelectGroup7", 0x08, 0x00, 0, 0},
    {254, 0x35, "translateShortcutSelectGroup8", 0x09, 0x00, 0, 0},
    {255, 0x35, "translateShortcutSelectGroup9", 0x0A, 0x00, 0, 0},
    {256, 0x35, "translateShortcutSelectGroup10", 0x0B, 0x00, 0, 0},
    {257, 0x35, "translateShortcutAddSelToGroup1", 0x02, 0x2A, 0, 0},
    {258, 0x35, "translateShortcutAddSelToGroup2", 0x03, 0x2A, 0, 0},
    {259, 0x35, "translateShortcutAddSelToGroup3", 0x04, 0x2A, 0, 0},
    {260, 0x35, "translateShortcutAddSelToGroup4", 0x05, 0x2A, 0, 0},
    {261, 0x35, "translateShortcutAddSelToGroup5", 0x06, 0x2A, 0, 0},
    {262, 0x35, "translateShortcutAddSelToGroup6", 0x07, 0x2A, 0, 0},
    {263, 0x35, "translateShortcutAddSelToGroup7", 0x08, 0x2A, 0, 0},
    {264, 0x35, "translateShortcutAddSelToGroup8", 0x09, 0x2A, 0, 0},
    {265, 0x35, "translateShortcutAddSelToGroup9", 0x0A, 0x2A, 0, 0},
    {266, 0x35, "translateShortcutAddSelToGroup10", 0x0B, 0x2A, 0, 0},
    {267, 0x35, "translateShortcutRemoveSelFromGroup1", 0x02, 0x38, 0, 0},
    {268, 0x35, "translateShortcutRemoveSelFromGroup2", 0x03, 0x38, 0, 0},
    {269, 0x35, "translateShortcutRemoveSelFromGroup3", 0x04, 0x38, 0, 0},
    {270, 0x35, "translateShortcutRemoveSelFromGroup4", 0x05, 0x38, 0, 0},
    {271, 0x35, "translateShortcutRemoveSelFromGroup5", 0x06, 0x38, 0, 0},
    {272, 0x35, "translateShortcutRemoveSelFromGroup6", 0x07, 0x38, 0, 0},
    {273, 0x35, "translateShortcutRemoveSelFromGroup7", 0x08, 0x38, 0, 0},
    {274, 0x35, "translateShortcutRemoveSelFromGroup8", 0x09, 0x38, 0, 0},
    {275, 0x35, "translateShortcutRemoveSelFromGroup9", 0x0A, 0x38, 0, 0},
    {276, 0x35, "translateShortcutRemoveSelFromGroup10", 0x0B, 0x38, 0, 0},
    {277, 0x3D, "translateShortcutSelectVisible", 0x27, 0x00, 0, 0},
    {278, 0x3D, "translateShortcutSelectMilitaryVisible", 0x28, 0x00, 0, 0},
    {279, 0x3D, "translateShortcutSelectDamagedVisible", 0x35, 0x00, 0, 0},
    {281, 0x75, "translateShortcutTogglePanel", 0x19, 0x38, 0, 0},
    {282, 0x75, "translateShortcutToggleTunnels", 0x0F, 0x00, 0, 0},
    {283, 0x75, "translateShortcutMapZoomIn", 0x0D, 0x00, 0, 0},
    {284, 0x75, "translateShortcutMapZoomOut", 0x0C, 0x00, 0, 0},
    {285, 0x75, "translateShortcutMapTerrainMode", 0x2B, 0x00, 0, 0},
    {324, 0x75, "translateShortcutSetSetShowMapSignsMode", 0x32, 0x1D, 0, 0},
    {191, 0x75, "translateShortcutNextAngle", 0x9C, 0x00, 0, 0},
    {192, 0x75, "translateShortcutPrevAngle", 0x9C, 0x38, 0, 0},
    {297, 0x45, "translateShortcutShowEdgeGrid", 0x22, 0x38, 0, 0},
    {299, 0x35, "translateShortcutCreateMarker1", 0x02, 0x9D, 0, 0},
    {300, 0x35, "translateShortcutCreateMarker2", 0x03, 0x9D, 0, 0},
    {301, 0x35, "translateShortcutCreateMarker3", 0x04, 0x9D, 0, 0},
    {302, 0x35, "translateShortcutCreateMarker4", 0x05, 0x9D, 0, 0},
    {303, 0x35, "translateShortcutCreateMarker5", 0x06, 0x9D, 0, 0},
    {304, 0x35, "translateShortcutCreateMarker6", 0x07, 0x9D, 0, 0},
    {305, 0x35, "translateShortcutCreateMarker7", 0x08, 0x9D, 0, 0},
    {306, 0x35, "translateShortcutCreateMarker8", 0x09, 0x9D, 0, 0},
    {307, 0x35, "translateShortcutCreateMarker9", 0x0A, 0x9D, 0, 0},
    {308, 0x35, "translateShortcutCreateMarker10", 0x0B, 0x9D, 0, 0},
    {309, 0x35, "translateShortcutSelectMarker1", 0x02, 0x36, 0, 0},
    {310, 0x35, "translateShortcutSelectMarker2", 0x03, 0x36, 0, 0},
    {311, 0x35, "translateShortcutSelectMarker3", 0x04, 0x36, 0, 0},
    {312, 0x35, "translateShortcutSelectMarker4", 0x05, 0x36, 0, 0},
    {313, 0x35, "translateShortcutSelectMarker5", 0x06, 0x36, 0, 0},
    {314, 0x35, "translateShortcutSelectMarker6", 0x07, 0x36, 0, 0},
    {315, 0x35, "translateShortcutSelectMarker7", 0x08, 0x36, 0, 0},
    {316, 0x35, "translateShortcutSelectMarker8", 0x09, 0x36, 0, 0},
    {317, 0x35, "translateShortcutSelectMarker9", 0x0A, 0x36, 0, 0},
    {318, 0x35, "translateShortcutSelectMarker10", 0x0B, 0x36, 0, 0},
    {319, 0x35, "translateShortcutSendMapSignToAllies", 0x1F, 0x1D, 0, 0},
    {196, 0x35, "translateShortcutSetMoveFormationMode", 0x21, 0x00, 0, 0},
    {12, 0x31, "translateShortcutAttack", 0x1E, 0x00, 0, 0},
    {21, 0x31, "translateShortcutHoldPosition", 0x23, 0x00, 0, 0},
    {5, 0x31, "translateShortcutStop", 0x1F, 0x00, 0, 0},
    {15, 0x31, "translateShortcutSetSleepMode", 0x22, 0x00, 0, 0},
    {16, 0x31, "translateShortcutSetCamouflageMode", 0x2E, 0x00, 0, 0},
    {18, 0x31, "translateShortcutRecycleUnit", 0x18, 0x00, 0, 0},
    {50, 0x31, "translateShortcutMakeMagicImmortalShield", 0x1F, 0x38, 0, 0},
    {52, 0x31, "translateShortcutMakeMagicCapturing", 0x1E, 0x38, 0, 0},
    {53, 0x31, "translateShortcutMakeMagicStorm", 0x18, 0x38, 0, 0},
    {54, 0x31, "translateShortcutMakeMagicSeeing", 0x17, 0x38, 0, 0},
    {55, 0x31, "translateShortcutMakeMagicConversion", 0x31, 0x38, 0, 0},
    {56, 0x31, "translateShortcutMakeMagicFireRain", 0x26, 0x38, 0, 0},
    {57, 0x31, "translateShortcutMakeMagicRemoveStormFireRain", 0x13, 0x38, 0, 0},
    {58, 0x31, "translateShortcutMakeMagicTeleportation", 0x14, 0x38, 0, 0},
    {59, 0x31, "translateShortcutMakeMagicGhost", 0x23, 0x38, 0, 0},
    {60, 0x31, "translateShortcutMakeMagicWildAnimal", 0x11, 0x38, 0, 0},
    {61, 0x31, "translateShortcutMakeMagicTrap", 0x32, 0x38, 0, 0},
    {62, 0x31, "translateShortcutMakeMagicGetHP", 0x15, 0x38, 0, 0},
    {51, 0x31, "translateShortcutMakeMagicFreeze", 0x12, 0x38, 0, 0},
    {63, 0x31, "translateShortcutMakeMagicSingleFreeze", 0x22, 0x38, 0, 0},
    {64, 0x31, "translateShortcutMakeMagicBlindAttack", 0x30, 0x38, 0, 0},
    {65, 0x31, "translateShortcutMakeMagicTimedCapturing", 0x2E, 0x38, 0, 0},
    {66, 0x31, "translateShortcutMakeMagicOurWildAnimal", 0x20, 0x38, 0, 0},
    {67, 0x31, "translateShortcutMakeMagicOurHoldWildAnimal", 0x24, 0x38, 0, 0},
    {68, 0x31, "translateShortcutMakeMagicOurMagicMirror", 0x2C, 0x38, 0, 0},
    {69, 0x31, "translateShortcutMakeMagicRandConversion", 0x25, 0x38, 0, 0},
    {70, 0x31, "translateShortcutMakeMagicAroundDamage", 0x10, 0x38, 0, 0},
    {71, 0x31, "translateShortcutMakeMagicSelfHealing", 0x2F, 0x38, 0, 0},
    {72, 0x31, "translateShortcutMakeMagicHealing", 0x2F, 0x38, 0, 0},
    {74, 0x31, "translateShortcutMakeMagicFireWall", 0x2D, 0x38, 0, 0},
    {75, 0x31, "translateShortcutSetMagicModeImmortalShield", 0x1F, 0x9D, 0, 0},
    {77, 0x31, "translateShortcutSetMagicModeCapturing", 0x1E, 0x9D, 0, 0},
    {79, 0x31, "translateShortcutSetMagicModeSeeing", 0x17, 0x9D, 0, 0},
    {80, 0x31, "translateShortcutSetMagicModeConversion", 0x31, 0x9D, 0, 0},
    {82, 0x31, "translateShortcutSetMagicModeRemoveStormFireRain", 0x13, 0x9D, 0, 0},
    {83, 0x31, "translateShortcutSetMagicModeTeleportation", 0x14, 0x9D, 0, 0},
    {84, 0x31, "translateShortcutSetMagicModeGhost", 0x23, 0x9D, 0, 0},
    {195, 0x31, "translateShortcutLastMagicCommand", 0x1A, 0x00, 0, 0},
    {110, 0x31, "translateShortcutHarvesterMoveToDestination", 0x11, 0x00, 0, 0},
    {111, 0x31, "translateShortcutHarvesterMoveToHarvestPoint", 0x14, 0x00, 0, 0},
    {212, 0x31, "translateShortcutGiveUnitsToAlly", 0x16, 0x38, 0, 0},
    {33, 0x31, "translateShortcutStartStrongFight", 0x30, 0x00, 0, 0},
    {29, 0x31, "translateShortcutPutHoldTrap", 0x15, 0x00, 0, 0},
    {30, 0x31, "translateShortcutPutHoldTrapOnce", 0x15, 0x1D, 0, 0},
    {43, 0x31, "translateShortcutRegenerateHPFromInventory", 0x19, 0x00, 0, 0},
    {44, 0x31, "translateShortcutRegenerateMagicFromInventory", 0x32, 0x00, 0, 0},
    {45, 0x31, "translateShortcutUseNextRPGWeapon", 0x1B, 0x00, 0, 0},
    {46, 0x31, "translateShortcutSetAutoSelectRPGWeaponMode", 0x1E, 0x1D, 0, 0},
    {337, 0x31, "translateShortcutExitTower", 0x12, 0x00, 0, 0},
    {332, 0x71, "translateShortcutSetAssemblyPoint", 0x19, 0x00, 0, 0},
    {340, 0x31, "translateShortcutSetGateMode", 0x22, 0x00, 0, 0},
    {335, 0x31, "translateShortcutSoldBuilding", 0x18, 0x00, 0, 0},
    {216, 0x31, "translateShortcutShowResearchUpdateDialog", 0x16, 0x00, 0, 0},
    {0, 0, nullptr, 0x00, 0x00, 0, 0},
    {0, 0, nullptr, 0x00, 0x00, 0, 0},
    {0, 0, nullptr, 0x00, 0x00, 0, 0},
    {0, 0, nullptr, 0x00, 0x00, 0, 0},
    {0, 0, nullptr, 0x00, 0x00, 0, 0},
    {0, 0, nullptr, 0x00, 0x00, 0, 0},
    {0, 0, nullptr, 0x00, 0x00, 0, 0},
    {0, 0, nullptr, 0x00, 0x00, 0, 0},
    {0, 0, nullptr, 0x00, 0x00, 0, 0},
    {400, 0x45, "translateShortcutEditorNew", 0x31, 0x38, 0, 0},
    {401, 0x45, "translateShortcutEditorSave", 0x3B, 0x38, 0, 0},
    {402, 0x45, "translateShortcutEditorSaveAs", 0x3C, 0x38, 0, 0},
    {403, 0x45, "translateShortcutEditorOpen", 0x3D, 0x38, 0, 0},
    {404, 0x45, "translateShortcutEditorProperties", 0x19, 0x1D, 0, 0},
    {396, 0x45, "translateShortcutEditorTimeMidday", 0x3F, 0x00, 0, 0},
    {397, 0x45, "translateShortcutEditorTimeEvening", 0x40, 0x00, 0, 0},
    {398, 0x45, "translateShortcutEditorPrevMidnight", 0x41, 0x00, 0, 0},
    {399, 0x45, "translateShortcutEditorPrevMorning", 0x42, 0x00, 0, 0},
    {379, 0x45, "translateShortcutEditorPrevBrush", 0x02, 0x00, 0, 0},
    {378, 0x45, "translateShortcutEditorNextBrush", 0x03, 0x00, 0, 0},
    {382, 0x45, "translateShortcutEditorSelectBrushSmooth", 0x04, 0x00, 0, 0},
    {380, 0x45, "translateShortcutEditorSelectBrushFlatAverage", 0x05, 0x00, 0, 0},
    {381, 0x45, "translateShortcutEditorSelectBrushRandomSin", 0x06, 0x00, 0, 0},
    {383, 0x45, "translateShortcutEditorSelectBrushCone", 0x07, 0x00, 0, 0},
    {384, 0x45, "translateShortcutEditorSelectBrushFlat", 0x08, 0x00, 0, 0},
    {385, 0x45, "translateShortcutEditorSelectBrushMinMax", 0x09, 0x00, 0, 0},
    {386, 0x45, "translateShortcutEditorSelectBrushAverage", 0x0A, 0x00, 0, 0},
    {387, 0x45, "translateShortcutEditorSelectBrushEnlargeDifferences", 0x0B, 0x00, 0, 0},
    {390, 0x45, "translateShortcutEditorSelectModeTerrain", 0x3B, 0x00, 0, 0},
    {388, 0x45, "translateShortcutEditorSelectModeAltitudes", 0x3C, 0x00, 0, 0},
    {391, 0x45, "translateShortcutEditorSelectModeNodeColors", 0x3D, 0x00, 0, 0},
    {389, 0x45, "translateShortcutEditorSelectModeObjects", 0x3E, 0x00, 0, 0},
    {394, 0x45, "translateShortcutEditorUpdateAll", 0x16, 0x00, 0, 0},
    {405, 0x45, "translateShortcutEditorRangeUp", 0x4E, 0x00, 0, 0},
    {406, 0x45, "translateShortcutEditorRangeDown", 0x4A, 0x00, 0, 0},
    {425, 0x45, "translateShortcutEditorUndo", 0x2C, 0x1D, 0, 0},
};
// T() copies exactly KeyBindingCount rows from this array, so a shorter array would be read past
// its end. The empty rows with command 0 and a null name count too and hold the places of the rows
// after them.
static_assert(std::size(ShortcutRows) == KeyBindingCount);

// Size in bytes of one stored translation key, terminator included. The keys built by
// LoadLocalKeyNames have 34 characters, so 35 bytes are used.
constexpr size_t LocalNameSize = 256;

// The state shared by the functions below: the editable bindings, the index over them and the key
// names of the loaded keyboard language.
struct Tables
{
    // Current bindings, in the same order as ShortcutRows. Each row keeps its defaults beside the
    // current key and modifier, which is what makes a reset possible.
    std::array<KeyBinding, KeyBindingCount> rows{};
    // Row number by command, with -1 for a command that has no row. Before BuildShortcutIndex runs
    // it holds zeros, which would read as row 0, so indexBuilt has to be checked first.
    std::array<int32_t, ShortcutIndexSize> index{};
    // Set by BuildShortcutIndex and tested by ShortcutIndex, so the index is built at the first
    // lookup if nobody built it earlier.
    bool indexBuilt = false;
    // Translation keys for the loaded keyboard language, parallel to KeyNames. An empty string
    // means there is no special name and the general key from KeyNames applies, which is also the
    // state before LoadLocalKeyNames is called.
    std::array<std::array<char, LocalNameSize>, KeyNameCount> localNames{};
};

// Gives access to the single Tables object. It is created on the first call, so other code can use
// the bindings during static initialisation without depending on the order of source files, and
// references into it stay valid while the program runs.
Tables& T()
{
    // The lambda runs once, when the static is initialised; later calls return the same object
    // with the edits made to it since.
    static Tables tables = []
    {
        Tables made;
        for (int32_t i = 0; i < KeyBindingCount; ++i)
        {
            KeyBinding row = ShortcutRows[i];
            row.key = row.defaultKey;
            // A row flagged HideModifier starts with modifier 0 even if its default names one.
            // ResetKeyBindings applies the same rule, and the two must agree or a reset would give
            // something other than the starting bindings.
            row.modifier = (row.flags & KeyBinding::HideModifier) != 0 ? 0 : row.defaultModifier;
            made.rows[static_cast<size_t>(i)] = row;
        }
        return made;
    }();
    return tables;
}

// Finds the position of a key code in KeyNames by binary search, or -1 if the code has no name.
int32_t KeyNameIndex(int32_t code)
{
    // lower_bound gives the first entry whose code is not below the one sought, which is correct
    // only while KeyNames stays sorted.
    const auto* found = std::lower_bound(std::begin(KeyNames), std::end(KeyNames), code,
                                         [](const KeyName& name, int32_t key) { return name.code < key; });
    // The end test must come first, because a code above 0xED leaves nothing to dereference. The
    // second test catches gaps: 0x54 has no entry, so the search stops at 0x56, the codes differ
    // and the result is -1.
    if (found == std::end(KeyNames) || found->code != code)
        return -1;
    return static_cast<int32_t>(found - std::begin(KeyNames));
}

// Modifier keys in their order of precedence.
constexpr int32_t ModifierKeys[] = {0x38, 0xB8, 0x1D, 0x9D, 0x2A, 0x36};
// Contains the six ModifierKeys plus the backspace, SysRq, return and two Windows keys. The order
// does not matter here, unlike in ModifierKeys, since IsReservedKey only asks whether a code is
// present.
constexpr int32_t ReservedKeys[] = {0x0E, 0xB7, 0x1C, 0x38, 0xB8, 0x1D, 0x9D, 0x2A, 0x36, 0xDB, 0xDC};

// Maps the start of a locale name to a Windows language identifier. KeyboardLanguageId takes the
// first entry that fits, so an entry with a country must stand before the plain language: with
// "de" ahead of "de_AT", the locale "de_AT.UTF-8" would give 0x0407 instead of 0x0C07.
struct LanguageName
{
    // Compared with the start of the locale name, case included.
    const char* prefix;
    // The value returned by KeyboardLanguageId, in the form LoadLocalKeyNames builds its
    // translation keys from.
    uint32_t id;
};

// Keyboard languages by the locale's language (and country where it matters).
constexpr LanguageName Languages[] = {
    {"cs", 0x0405},    {"da", 0x0406}, {"de_AT", 0x0C07}, {"de_CH", 0x0807}, {"de", 0x0407},    {"el", 0x0408},
    {"en_GB", 0x0809}, {"en", 0x0409}, {"es", 0x0C0A},    {"fi", 0x040B},    {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C},
    {"fr_CH", 0x100C}, {"fr", 0x040C}, {"hu", 0x040E},    {"it", 0x0410},    {"ja", 0x0411},    {"ko", 0x0412},
    {"nl_BE", 0x0813}, {"nl", 0x0413}, {"nb", 0x0414},    {"no", 0x0414},    {"pl", 0x0415},    {"pt_BR", 0x0416},
    {"pt", 0x0816},    {"ru", 0x0419}, {"sk", 0x041B},    {"sv", 0x041D},    {"tr", 0x041F},    {"uk", 0x0422},
    {"zh_TW", 0x0404}, {"zh", 0x0804},
};

} // namespace

// Returns the first of KeyBindingCount consecutive live rows. Writes through the pointer take
// effect at once. Changing a key or modifier leaves the index valid, but changing a command calls
// for BuildShortcutIndex.
KeyBinding* GetKeyBindingTable()
{
    return T().rows.data();
}

// Puts the default key and modifier back into each row. Commands and row positions are untouched,
// so the index needs no rebuild.
void ResetKeyBindings()
{
    for (KeyBinding& binding : T().rows)
    {
        binding.key = binding.defaultKey;
        binding.modifier = (binding.flags & KeyBinding::HideModifier) != 0 ? 0 : binding.defaultModifier;
    }
}

// Rebuilds the command-to-row index from scratch. If two rows carry the same command, the later
// one wins; the empty rows share command 0, so command 0 leads to the last of them, whose default
// key is 0.
void BuildShortcutIndex()
{
    Tables& tables = T();
    // Clears old entries first, so commands without a row read as -1 rather than as row 0 or a row
    // from an earlier build.
    tables.index.fill(-1);
    for (int32_t row = 0; row < KeyBindingCount; ++row)
    {
        // Commands outside the index are skipped instead of stored; ShortcutIndex returns -1 for
        // them, although their rows still work with functions that take a row or a binding.
        const int32_t command = tables.rows[static_cast<size_t>(row)].command;
        if (command >= 0 && command < ShortcutIndexSize)
            tables.index[static_cast<size_t>(command)] = row;
    }
    tables.indexBuilt = true;
}

// Turns a command into its row number, building the index on first use. The result is -1 for a
// command that is out of range or has no row, so callers must check it before using it as a
// subscript.
int32_t ShortcutIndex(int32_t command)
{
    if (!T().indexBuilt)
        BuildShortcutIndex();
    if (command < 0 || command >= ShortcutIndexSize)
        return -1;
    return T().index[static_cast<size_t>(command)];
}

// Returns the translation key for a key's name, preferring the one for the loaded keyboard
// language, or null if the code has no name. A language-specific result points into localNames, so
// its text can change at the next LoadLocalKeyNames call.
const char* GetKeyName(int32_t code)
{
    const int32_t index = KeyNameIndex(code);
    if (index < 0)
        return nullptr;
    const auto& local = T().localNames[static_cast<size_t>(index)];
    // An empty first character marks a missing language-specific name, so the general key is used.
    return local[0] != 0 ? local.data() : KeyNames[index].key;
}

// Gives the same result as GetKeyName, including null for an unnamed code and the preference for
// the keyboard language.
const char* GetKeyNameKey(int32_t code)
{
    return GetKeyName(code);
}

// Lets a caller walk through the named keys by counting index up from 0 until null comes back. It
// returns the general key even when a language-specific one is loaded, and at the end it leaves
// *code unchanged.
const char* GetKeyNameEntry(int32_t index, int32_t* code)
{
    if (index < 0 || index >= KeyNameCount)
        return nullptr;
    // The output is optional; a caller that needs only the name passes null.
    if (code != nullptr)
        *code = KeyNames[index].code;
    return KeyNames[index].key;
}

// Chooses names for a keyboard language by testing, for each named key, whether a translation
// exists for that language and key code. What is stored is the translation key, not the translated
// text.
void LoadLocalKeyNames(uint32_t languageId)
{
    Tables& tables = T();
    for (int32_t i = 0; i < KeyNameCount; ++i)
    {
        auto& local = tables.localNames[static_cast<size_t>(i)];
        char key[LocalNameSize];
        // Language 0x0407 and key code 0x10 give "translateKeyboardLocale0407Key0010". Masking the
        // language to 16 bits keeps that part at four digits, so the key has a fixed length and
        // fits the buffer.
        std::snprintf(key, sizeof(key), "translateKeyboardLocale%04XKey%04X",
                      static_cast<unsigned>(languageId & 0xFFFF), static_cast<unsigned>(KeyNames[i].code));
        // The copied length includes the terminator. Without a translation the entry is emptied,
        // as otherwise a name from a previously loaded language would remain.
        if (HasTranslation(key) != 0)
            std::memcpy(local.data(), key, std::strlen(key) + 1);
        else
            local[0] = 0;
    }
}

// Derives the keyboard language from the locale environment variables and falls back to 0x0409,
// the "en" entry. "de_DE.UTF-8" fails on "de_AT" and "de_CH", then fits "de" because an underscore
// follows, and gives 0x0407.
uint32_t KeyboardLanguageId()
{
    // This is the POSIX order of precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset, so the next one is tried.
        if (value == nullptr || value[0] == 0)
            continue;
        const std::string locale = value;
        for (const LanguageName& language : Languages)
        {
            const size_t length = std::strlen(language.prefix);
            // compare clips the range to the locale's length, so a locale shorter than the prefix
            // is simply unequal and nothing is read beyond it.
            if (locale.compare(0, length, language.prefix) != 0)
                continue;
            // "de" must not take "den_..."; a language is followed by its country, its code set or nothing.
            const char next = locale.size() > length ? locale[length] : 0;
            if (next == 0 || next == '_' || next == '.' || next == '@')
                return language.id;
        }
        // The first variable that is set decides, even if its language is unknown. With LC_ALL set
        // to "C" the result is 0x0409, and LANG is not consulted.
        return 0x0409;
    }
    return 0x0409;
}

// Returns the code of one held modifier key, or 0 if none is held. When several are down, the
// order of ModifierKeys decides: with 0x38 and 0x1D both held the result is 0x38.
int32_t GetPressedModifierKey(const std::array<uint8_t, 256>& keyState)
{
    for (const int32_t code : ModifierKeys)
    {
        // The high bit of a key's state byte marks it as held; the other bits are ignored.
        if ((keyState[static_cast<size_t>(code)] & 0x80) != 0)
            return code;
    }
    return 0;
}

// Does the same for the current input state.
int32_t GetPressedModifierKey()
{
    return GetPressedModifierKey(GetInputState().keyState);
}

// Returns 1 if the code is in ReservedKeys, otherwise 0.
int32_t IsReservedKey(int32_t code)
{
    return std::find(std::begin(ReservedKeys), std::end(ReservedKeys), code) != std::end(ReservedKeys) ? 1 : 0;
}

// Translates the game's state into the flag that KeyBindingMatches tests against a row's flags.
// The editor is tested first, so the campaign source does not matter there; outside it, either of
// the two campaign sources selects CampaignGame.
uint32_t CurrentShortcutContext()
{
    if (CGame::GetState() == CGame::StateEditor)
        return KeyBinding::Editor;
    if (CGame::IsCampaignSource11() != 0 || CGame::IsCampaignSource12() != 0)
        return KeyBinding::CampaignGame;
    return KeyBinding::Game;
}

// Decides whether a key event triggers a binding: the key must be equal, the row must be enabled
// in the context, the modifiers must fit, and the row must react to this kind of event, press or
// release. The key state is a parameter, so a caller can supply a state other than the current
// one.
bool KeyBindingMatches(const KeyBinding& binding, int32_t code, bool release, uint32_t context,
                       const std::array<uint8_t, 256>& keyState)
{
    // Code 0 is refused because an unbound row has key 0 and would otherwise match it.
    if (code == 0 || binding.key != code || (binding.flags & context) == 0)
        return false;
    // A row with HideModifier skips the modifier test and matches whatever modifiers are held.
    if ((binding.flags & KeyBinding::HideModifier) == 0)
    {
        // A bound modifier must be held, but others held with it do not prevent a match. A row
        // without one requires that no modifier is down. By default 0x1F alone is command 5 and
        // 0x1F with 0x38 is command 50, so holding 0x38 has to rule out a plain binding.
        if (binding.modifier != 0)
        {
            // Rows can be edited from outside, so the modifier is checked against the 256 entries
            // before it is used as a subscript.
            if (binding.modifier < 0 || binding.modifier > 255 ||
                (keyState[static_cast<size_t>(binding.modifier)] & 0x80) == 0)
                return false;
        }
        else if (GetPressedModifierKey(keyState) != 0)
        {
            return false;
        }
    }
    // A row may carry KeyDown, KeyUp or both; the flag for this event must be present.
    return (binding.flags & (release ? KeyBinding::KeyUp : KeyBinding::KeyDown)) != 0;
}

// Does the same with the current input state.
bool KeyBindingMatches(const KeyBinding& binding, int32_t code, bool release, uint32_t context)
{
    return KeyBindingMatches(binding, code, release, context, GetInputState().keyState);
}

// Tests a row's key and modifiers against the current input state, following the modifier rules of
// KeyBindingMatches but ignoring the context and the press and release flags. An invalid row or
// code 0 gives 0.
int32_t IsBindingKey(int32_t row, int32_t code)
{
    if (row < 0 || row >= KeyBindingCount || code == 0)
        return 0;
    const KeyBinding& binding = T().rows[static_cast<size_t>(row)];
    if (binding.key != code)
        return 0;
    if ((binding.flags & KeyBinding::HideModifier) != 0)
        return 1;
    const std::array<uint8_t, 256>& keys = GetInputState().keyState;
    // As in KeyBindingMatches, a modifier outside 1 to 255 counts as not held, and the range test
    // must precede the subscript.
    if (binding.modifier != 0)
        return binding.modifier > 0 && binding.modifier < 256 &&
                       (keys[static_cast<size_t>(binding.modifier)] & 0x80) != 0
                   ? 1
                   : 0;
    return GetPressedModifierKey(keys) == 0 ? 1 : 0;
}

// Accepts a binding whether it reacts to a press or to a release. KeyBindingMatches checks one of
// the two flags per call, so both are tried in the current context.
bool BindingMatches(const KeyBinding& binding, int32_t code)
{
    return KeyBindingMatches(binding, code, false, CurrentShortcutContext()) ||
           KeyBindingMatches(binding, code, true, CurrentShortcutContext());
}

// Like IsCommandKeyDown, but gives 0 while a desktop window has the focus, so keys held for that
// window do not also count as a command.
int32_t IsBindingHeld(int32_t command)
{
    if (CIfDesktop::GetFocusWindow() != nullptr)
        return 0;
    return IsCommandKeyDown(command);
}

// Reports, in the editor only, whether the edge grid shortcut is being held. It reads the state
// directly, so it stays 1 for as long as the keys are down.
int32_t IsEdgeGridKeyHeld()
{
    if (CGame::GetState() != CGame::StateEditor)
        return 0;
    // ShowEdgeGridBinding is a row number and not a command, so this access bypasses the index and
    // depends on the row order of ShortcutRows.
    const KeyBinding& binding = T().rows[static_cast<size_t>(ShowEdgeGridBinding)];
    const std::array<uint8_t, 256>& keys = GetInputState().keyState;
    // Code 0 counts as not held, so an unbound key makes the whole result 0; the range test also
    // guards the subscript.
    const auto held = [&keys](int32_t code)
    {
        return code > 0 && code < 256 && (keys[static_cast<size_t>(code)] & 0x80) != 0;
    };
    // The modifier is required only if the row has one. Unlike in KeyBindingMatches, extra
    // modifiers do not matter when the row has none.
    return held(binding.key) && (binding.modifier == 0 || held(binding.modifier)) ? 1 : 0;
}

// Tells whether a key code, with the modifiers now held, fits the binding of the briefing command.
// The row is looked up by command, so a changed key is followed; by default it is 0x3C without a
// modifier.
int32_t IsBriefingKey(int32_t code)
{
    constexpr int32_t BriefingCommand = 213;
    const int32_t row = ShortcutIndex(BriefingCommand);
    // The row test must come first, since -1 cannot be used as a subscript.
    return row >= 0 && BindingMatches(T().rows[static_cast<size_t>(row)], code) ? 1 : 0;
}

// Reports whether the key bound to a command is held now. The row's modifier, context and event
// flags are not consulted: with the defaults, command 237 gives 1 while 0x02 is down, with or
// without 0x1D.
int32_t IsCommandKeyDown(int32_t command)
{
    // The comparison relies on the order of the state values: states numbered above StateEditor
    // give 0, while the editor and those below it go on.
    if (CGame::GetState() > CGame::StateEditor)
        return 0;
    const int32_t row = ShortcutIndex(command);
    if (row < 0)
        return 0;
    const KeyBinding& binding = T().rows[static_cast<size_t>(row)];
    // Key 0 means unbound and gives 0; the upper limit keeps IsKeyHeld from being asked about
    // codes outside the key range.
    return binding.key > 0 && binding.key < 256 && IsKeyHeld(binding.key) ? 1 : 0;
}

// Writes the text of a command's current shortcut and returns 1, or empties the text and returns 0
// if the command has no row or its key is unbound.
int32_t GetCommandShortcutText(int32_t command, CWStr& text)
{
    const int32_t row = ShortcutIndex(command);
    // The row is checked before it is used as a subscript. The key test also covers command 0,
    // which has a row in the index but an empty one.
    if (row < 0 || T().rows[static_cast<size_t>(row)].key == 0)
    {
        // Clears the output so that a caller reusing one string does not show the shortcut of an
        // earlier command.
        text = CWStr();
        return 0;
    }
    const KeyBinding& binding = T().rows[static_cast<size_t>(row)];
    FormatShortcutKey(row, binding.key, binding.modifier, text, true);
    return 1;
}
