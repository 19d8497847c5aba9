#pragma once

#include "core/CGuid.h"
#include "core/CInt4.h"
#include "core/CRefSerializable.h"
#include "core/CStrArray.h"
#include "core/CWStr.h"
#include "core/CWStrArray.h"
#include "core/ArrayTypes.h"
#include "script/runtime/CScriptHandleTarget.h"

#include <cstdint>

class CGamePlayer;
class CGeneric;
class CPlayer;
class CScriptInstance;
class CStream;
class CW;

// The world script host: one per world. It runs the world's mission script inside the world tick, fires the
// script's eight timers, turns what happens in the game into numbered mission events (each with its line on network
// trace channel 5) and keeps the mission's own state that the mission natives read and write. The host is the
// engine object of its script instance, so every mission native receives it.
class CAIW : public CRefSerializable, public CScriptHandleTarget
{
public:
    static constexpr int32_t MaxPlayers = 16;
    static constexpr int32_t TimerCount = 8;
    // A timer's period when it is off: it fires only on world ticks that are multiples of it.
    static constexpr int32_t TimerOff = 2147483647;
    // The game ticks between two lines of the step.
    static constexpr uint32_t StepTracePeriod = 71;
    // Counts read from a saved host above this are refused.
    static constexpr int32_t MaxLoadedCount = 65535;

    static constexpr int32_t HostWord1 = 0x10000;

    // Event and command numbers of a mission script.
    enum : int32_t
    {
        EventArtefact = 13,
        EventUnitCreated = 14,
        EventBuildingCreated = 15,
        EventUnitDestroyed = 16,
        EventBuildingDestroyed = 17,
        EventHit = 18,
        EventShutdown = 19,
        EventCreated = 20,
        EventTalkEnded = 21,
        EventInterfaceToTalk = 22,
        EventDeveloper = 23,
        EventTalkClick = 24,
        EventCharacterMissing = 25,
        EventRPGCheck = 26,
        EventRevealed = 27,
        EventUse = 28,
        EventCustomFirst = 29,
        EventCoverMap = 37,
        EventTalkChoice = 38,
        CustomEventCount = 9,
        CommandLevelStart = 2,
        CommandDestroyed = 3,
        CommandLevelRead = 8,
    };
    // String ids of the RPG rules script's file: the single-player game-type pattern and the rules' name.
    static constexpr int32_t SingleGameTypePattern = 6148;
    static constexpr int32_t RPGRulesName = 6154;
    // Flag bit 2 of a level description: a level of the role-playing rules.
    static constexpr int32_t LevelFlagRPG = 0x4;

    // The host the class registry makes for a saved game: no world, no script, timers 0; Load fills every field.
    CAIW() = default;
    // The host of a world with its mission script (null allowed): the script's word 1 becomes 0x10000, the host its
    // engine object, every timer is off, and the script hears event 20.
    explicit CAIW(CW* world, CScriptInstance* script = nullptr);
    // The script hears command 3 and is destroyed.
    ~CAIW() override;
    CAIW(const CAIW&) = delete;
    CAIW& operator=(const CAIW&) = delete;

    uint32_t GetClassId() const override;
    // Scripts know the object by its handle.
    uint32_t GetScriptClassId() const override { return GetClassId(); }
    void AddScriptReference() override { AddRef(); }
    void ReleaseScriptReference() override { Release(); }

    // The saved form of a game; both answer 0 only when the script instance cannot be written or read, any other
    // damage leaves the stream failed (state 2). Load makes the host the loaded script's engine object and raises
    // no event.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    CScriptInstance* GetScriptInstance() const { return m_pScript; }
    // Hands the script back to whoever made the world (a load that failed), without command 3.
    CScriptInstance* TakeScriptInstance();
    // Command 3, then the script is destroyed; nothing without one.
    void DropScript();
    // A replay world's host takes a saved talk scene's script and values; it counts as stepped.
    void RestoreFromTalkSnapshot(CScriptInstance* script, int32_t missionNum, const CInt4& game, const CInt4& limited,
                                 uint16_t limitedWord, uint32_t soundFlags, uint32_t interfaceOptions);
    CW* GetWorld() const { return m_pWorld; }
    // The live host a script's handle names, or null (a stale or foreign handle).
    static CAIW* FromScriptHandle(uint32_t handle);
    // The game rectangle as the game's rules read it: the mission's, or, while the designers' switch is on, the
    // all-zero rectangle that limits nothing (the mission's own stays as it is).
    CInt4 GetGameRect() const;
    // The designers' console switch (0 or 1, 0 at start) that lifts every mission's game rectangle.
    static int32_t& NoGameRectSwitch();
    // The mission's interface options word (bit 0x800000: no compass), as the mission set or a save restored it.
    uint32_t GetInterfaceOptions() const { return m_dwInterfaceOptions; }

    // The host's step, first in every world tick: the script steps, then every timer whose period divides the
    // world's tick raises its event, lowest number first (none while a talk scene is replayed).
    int32_t S(uint32_t tickFlags = 0);
    void SetTimer(int32_t timer, int32_t period);
    int32_t GetTimer(int32_t timer) const;

    // The table of the 16 players' CPlayer objects in this host's world (not counted). Numbers outside 0..15 are
    // ignored.
    void SetPlayerEntry(int32_t number, CPlayer* player);
    CPlayer* GetPlayerEntry(int32_t number) const;
    // Stores the CPlayer in this world of every existing game player (entries it has none for stay as they are).
    void RegisterPlayers();
    void BindPlayers() { RegisterPlayers(); }
    // A game player made or removed later; nothing when the world is not in the world table.
    void AddPlayer(CGamePlayer* player);
    void RemovePlayer(CGamePlayer* player);
    // The world is about to be destroyed: event 19, then the player table is cleared. Answers 1.
    int32_t Shutdown(int32_t unused = 0);
    void DetachPlayers() { Shutdown(0); }

    // 1 when any recorded dialog text is not empty.
    int32_t HasDialogsTexts() const;
    // The level editor's test of a role-playing level: for a world whose level has the RPG flag, the RPG rules
    // script ("Scripts\GameTypes\Single\RPG.kco") runs its command 2 with this host as engine object and its
    // event 26 answers (0: not a valid RPG level). 1 for other levels and when the script cannot be had. Meant for
    // a host without a mission script; one it has is kept.
    int32_t CheckRPGLevel();

    // ---- Recorded talk texts (CAIWTalkTexts.cpp) ------------------------------------------------------------------
    // While a talk is defined its lines are written down as marked-up text: the start text, one formatted line per
    // talk line ("translateDialogsTextsTalkFormat" with the speaker's name and the line) and the end text. The text
    // collects in the paragraph until a dialog is saved; from then on it goes to the last saved text (the open
    // text). The dialogs screen pairs titles, texts and saved scenes by index. None of these does anything while a
    // talk scene is replayed.
    // A talk definition starts: the paragraph is emptied and no saved text is open.
    void ClearDialogsParagraph();
    // A talk definition is played: the end text closes the open text, then the paragraph is emptied.
    void EndDialogsParagraph();
    // Saves the paragraph as a dialog text without a scene: the title (none when null) and a copy of the
    // paragraph are appended, and the new text is the open one.
    void SaveDialogsTexts(const char16_t* title);
    // Saves the paragraph as the text of a talk scene stored under the GUID: the GUID, the title and a copy of the
    // paragraph are appended, the scene becomes the current one and the new text the open one.
    void SaveTalkDialogTexts(const CGuid& scene, const CWStr& title);
    // Appends one talk line of the speaker (a building's tower unit speaks for it) to the open text; nothing for a
    // null speaker or a null or empty text. With the end flag the end text is appended instead (to an open text
    // that is not empty), and speaker and text are not read.
    void AddDialogsText(CGeneric* speaker, const char16_t* text, int32_t end);
    // The speaker's name in a recorded line: a scripted unit's own name, else the translation of "translate" and
    // its type's name (its category's first type's when that key has no text); empty for a type the database lacks.
    static CWStr GetDialogsSpeakerName(CGeneric* speaker);

    // ---- Mission events -------------------------------------------------------------------------------------------
    // A unit stepped onto a script-handled artefact: event 13, whose result is the pick-up's outcome.
    int32_t NA(int32_t value, CGeneric* unit, int32_t playerNumber);
    // A unit or building was added to or removed from a player: events 14, 15, 16 and 17.
    void NUC(CGeneric* unit);
    void NBC(CGeneric* building);
    void NUD(CGeneric* unit);
    void NBD(CGeneric* building);
    // A hit on an object whose type reports hits: event 18.
    void NPD(CGeneric* object, CGeneric* other);
    // A unit is about to use a shop or a passive object: event 28; non-zero lets it go on.
    int32_t NPD2(CGeneric* unit, CGeneric* other);
    // A talk of the human player ended: event 38 with a choice of 0 or more, then event 21, whose result it answers.
    int32_t SEET(int32_t playerNumber, int32_t choice);
    // The interface entered (1) or left (0) the talk layout: event 22.
    int32_t SEEPITT(int32_t value, int32_t playerNumber);
    // A developer's command: event 23.
    void SEDEM();
    // A click in the talk window with no talk line current: event 24.
    int32_t SEEC();
    // The side of that number has no character left: event 25.
    void SERRC(int32_t playerNumber);
    // After each world tick: event 27 with the players who had map revealed, once, when there are any.
    void SRFE();
    void AddRevealedPlayers(uint32_t mask);
    // Custom event n (0..8): event 29 + n with four values.
    void SCE(int32_t n, int32_t a, int32_t b, int32_t c, int32_t d);
    // The map is covered again for the player of that number: event 37.
    void SENDCP(int32_t playerNumber);
    // A level's world part has been read and its objects come next: command 8.
    void SCIL();

    // The mission's number in its campaign and its result (EndMission, Victory, Defeat).
    int32_t m_nMissionResult = 1;
    int32_t m_nMissionNum = -1;
    // The mission's game rectangle, framed on the minimap. Its readers take it through GetGameRect.
    CInt4 m_rcGame;
    // The limited-step rectangle (cells: left, top, right, bottom; empty: the whole world steps) and the sides whose
    // objects step inside it; a mission sets them to run a part of the map alone.
    CInt4 m_rcLimitedStep;
    uint16_t m_wLimitedStep = 0;
    int32_t m_bStepped = 0;
    uint32_t m_dwSoundFlags = 0;
    uint32_t m_dwInterfaceOptions = 0;
    uint16_t m_wRevealedIFF = 0;
    CWStrArray m_aBriefingTexts;
    CStrArray m_aBriefingNames;
    // The recorded talk dialogs.
    CRecord16Array m_aSaveTalkDialogs;
    CWStrArray m_aDialogsTitles;
    CWStrArray m_aDialogsTexts;
    CGuid m_currSaveTalkDialog{};
    CWStr m_dialogsParagraph;
    int32_t m_bDialogsTextOpen = 0;

private:
    // The script's sleep counter, -1 without a script.
    int32_t SleepCounter() const;
    int32_t Raise(int32_t event);
    int32_t Raise(int32_t event, int32_t a);
    int32_t Raise(int32_t event, int32_t a, int32_t b);
    int32_t Raise(int32_t event, int32_t a, int32_t b, int32_t c);
    int32_t Raise(int32_t event, int32_t a, int32_t b, int32_t c, int32_t d);
    // Writes an object-position line (NUC, NBC, NUD, NBD) and raises its event; nothing without a script.
    void ObjectNotice(const char* format, int32_t event, CGeneric* object);

    CPlayer* m_apPlayers[MaxPlayers] = {};
    CScriptInstance* m_pScript = nullptr;
    CW* m_pWorld = nullptr;
    int32_t m_anTimers[TimerCount] = {};
};
