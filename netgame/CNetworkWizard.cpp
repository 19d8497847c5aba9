#include "netgame/CNetworkWizard.h"

#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfWindow.h"

CRefCountedPtr<CIfDialog> CNetworkWizard::m_pDialog;
uint32_t CNetworkWizard::m_dwFlags = 0;
CScriptInstance* CNetworkWizard::m_pGameTypeScript = nullptr;
CCompiledScript* CNetworkWizard::m_pGameTypeModule = nullptr;
std::array<CNetworkWizard::SSlot, CNetworkWizard::MaxSlots> CNetworkWizard::m_aSlots;
std::array<CRPGCharacterData, CNetworkWizard::MaxSlots> CNetworkWizard::m_aHeroes;
std::array<std::vector<CNetworkWizard::SSaveRecord>, CNetworkWizard::MaxSlots> CNetworkWizard::m_aSaveLists;
CRefCountedPtr<CIfWindow> CNetworkWizard::m_pNoteWindow;
CRefCountedPtr<CNetStartTask> CNetworkWizard::m_pStartTask;
int32_t CNetworkWizard::m_nCountdown = 0;
uint32_t CNetworkWizard::m_dwReadyMask = 0;
CGuid CNetworkWizard::m_guidLoadSave;
CWStr CNetworkWizard::m_strLoadSaveName;
int32_t CNetworkWizard::m_bSaveMissing = 0;
int32_t CNetworkWizard::m_bAutoHero = 0;
int32_t CNetworkWizard::m_bStartPending = 0;
int32_t CNetworkWizard::m_bReenableReady = 0;
int32_t CNetworkWizard::m_bFrontEndRPGMode = 0;
int32_t CNetworkWizard::m_bRPG = 0;
int32_t CNetworkWizard::m_bRandomPositions = 0;
int32_t CNetworkWizard::m_bDynamicConnect = 0;
uint32_t CNetworkWizard::m_dwGameSeed = 0;
std::vector<CGuid> CNetworkWizard::m_aAIScripts;
std::vector<CWStr> CNetworkWizard::m_aAINames;
std::vector<CNetworkWizard::SFileRecord> CNetworkWizard::m_aFiles;
std::vector<CNetworkWizard::SLevelRecord> CNetworkWizard::m_aLevels;
CGuid CNetworkWizard::m_guidGameType;
CGuid CNetworkWizard::m_guidLevel;
std::vector<CGuid> CNetworkWizard::m_aSharedLevelScripts;
std::vector<uint32_t> CNetworkWizard::m_aStartRandoms;
