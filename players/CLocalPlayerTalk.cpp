// Talks staged by missions: the definition the natives build, its play step on this machine and through the
// command exchange, skipping, the speech window and the talk commands of the turns.
#include "players/CLocalPlayer.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/GameStateClock.h"
#include "core/CSWDFileSystem.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"

#include "sound/services/CSoundService.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>

namespace
{

// The play state of an entry in its words: the start (0 not started, 1 start pending in a network game, else the
// start value + StartBias), the accumulated steps of a network line, the speech window and its choice flag.
constexpr int32_t StartLow = 0;
constexpr int32_t StartHigh = 1;
constexpr int32_t AccumulatedSteps = 2;
// Holds what OpenSpeechWindow answered; 0 means that the entry has no window open.
constexpr int32_t WindowWord = 4;
constexpr int32_t ChoiceWord = 5;
// Set to 1 by StartTalkLine when the line has a wave, and back to 0 once that wave has been handed
// over for playing.
constexpr int32_t VoiceWord = 6;
// Not 0, so StepTalkEntry does not start the entry a second time, and below StartBias, so
// IsStarted still answers false.
constexpr int64_t StartPending = 1;
// Keeps real start values clear of the two marks: a network line starts at value 0, which is
// stored as 2 and so differs from "not started" and "pending".
constexpr int64_t StartBias = 2;
// The look-at values and the delayed look-at's move in the tail words.
constexpr int32_t LookX = 0;
constexpr int32_t LookY = 1;
constexpr int32_t LookDistance = 2;
constexpr int32_t LookAngle1 = 3;
constexpr int32_t LookAngle2 = 4;
constexpr int32_t LookTunnel = 5;
constexpr int32_t MoveTicks = 6;
constexpr int32_t MoveMode = 7;
// The talk mode bit of the interface flag word.
constexpr int32_t ChoiceMousePixels = 8;
// The sound output rate whose voice files are in "Wave22KH".
constexpr int32_t LowOutputRate = 22050;

int64_t GetStart(const CTalkEntry& entry)
{
    // The low word passes through uint32_t so that its sign does not spread into the high half:
    // low -1 with high 0 reads as 4294967295, not as -1.
    return static_cast<int64_t>(static_cast<uint32_t>(entry.playState[StartLow])) |
           static_cast<int64_t>(entry.playState[StartHigh]) << 32;
}

void SetStart(CTalkEntry& entry, int64_t value)
{
    entry.playState[StartLow] = static_cast<int32_t>(static_cast<uint32_t>(value));
    entry.playState[StartHigh] = static_cast<int32_t>(value >> 32);
}

bool IsStarted(const CTalkEntry& entry)
{
    return GetStart(entry) >= StartBias;
}

// Also clears the step count, so the time of a network line runs from this moment and not from the
// moment its command was sent.
void MarkStarted(CTalkEntry& entry, int64_t value)
{
    SetStart(entry, value + StartBias);
    entry.playState[AccumulatedSteps] = 0;
}

// Meaningful only once IsStarted holds; a pending entry would give -1 here.
int64_t StartValue(const CTalkEntry& entry)
{
    return GetStart(entry) - StartBias;
}

// Guards the static_cast to CActive in SendTalkCommand and SendStopTalking; a missing speaker
// simply answers false.
bool IsTalkingActive(CGeneric* object)
{
    return object != nullptr && IsA(object->GetClassId(), ClassIds::Active);
}

bool HasChoice(const CWStr& text)
{
    return std::u16string_view(text.c_str()).find(u"<choice>") != std::u16string_view::npos;
}

// A line's seconds from its wave: data bytes x 8 over channels x bits x rate, rounded up.
int32_t WaveSeconds(const CSoundService::STalkWave& format)
{
    // Example: 66150 bytes, mono, 16 bits at 22050 give 529200 / 352800 = 1.5; with 0.99999899
    // added the cast cuts 2.49 down to 2 seconds. Exactly 1.0 becomes 1.99999899 and stays 1.
    const float channels = format.stereo != 0 ? 2.0f : 1.0f;
    const float divisor = channels * static_cast<float>(format.bitsPerSample) * static_cast<float>(format.sampleRate);
    // Written as a negated comparison so that NaN is caught along with a zero divisor; such a
    // format counts as 0 seconds.
    if (!(divisor > 0.0f))
        return 0;
    return static_cast<int32_t>(static_cast<float>(format.bytes) * 8.0f / divisor + 0.99999899f);
}

// Looks for the voice in the folder of the current output rate, first under its own name and then
// with the extension replaced by ".ogg". ShowTalkWindow uses the answer to show the text when
// there is nothing to hear.
bool VoiceFileExists(const CStr& voice)
{
    CStr path(SoundService().GetOutputRate() == LowOutputRate ? "Wave22KH\\" : "Wave44KH\\");
    path += voice;
    CSWDFileInfo info;
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    if (files.Lookup(path.c_str(), info) != nullptr)
        return true;
    // A name "a.wav" is tried again as "a.ogg" in the same folder; a name without a dot has no
    // second form to try.
    const int32_t dot = path.ReverseFind('.');
    if (dot < 0)
        return false;
    CStr ogg = path.Left(dot);
    ogg += ".ogg";
    return files.Lookup(ogg.c_str(), info) != nullptr;
}

} // namespace

// Clears whatever talk was there before the natives add entries. The order matters: the window is
// found through m_nTalkLine and its entry, so it must be closed before the array is emptied and
// the line is reset.
void CLocalPlayer::StartTalkDefinition()
{
    CloseTalkWindow();
    DropTalkWave();
    m_talk.SetSize(0, -1, 1);
    m_bTalkFullTraced = 0;
    m_bChoice = 0;
    m_bTalkFlag = 0;
    m_nTalkLine = -1;
    m_nTalkState = -1;
}

// Traces the overflow once per definition: the flag stays set until StartTalkDefinition or
// ReleaseTalk clears it, so a long list of dropped entries gives one message.
bool CLocalPlayer::TalkHasRoom()
{
    if (m_talk.GetSize() < MaxTalkEntries)
        return true;
    if (m_bTalkFullTraced == 0)
        TraceLog("Talk: the talk holds %d entries; further entries are dropped\n", static_cast<int>(MaxTalkEntries));
    m_bTalkFullTraced = 1;
    return false;
}

// The three words are the animation numbers that SendTalkCommand packs into its command; a
// negative first one means that no talk command goes out for the line.
void CLocalPlayer::AddTalk(CGeneric* speaker, int32_t first, int32_t second, int32_t third, const CStr& voice,
                           int32_t seconds, const CWStr& text)
{
    if (!TalkHasRoom())
        return;
    CTalkEntry entry;
    entry.kind = TalkLine;
    entry.speaker = speaker;
    entry.words[0] = first;
    entry.words[1] = second;
    entry.words[2] = third;
    entry.voice = voice;
    entry.text = text;
    // Only a preliminary length: StartTalkLine replaces it by the wave's length when the voice can
    // be loaded, and by DefaultTalkSeconds when it is 0 and there is no usable wave.
    entry.word7 = seconds;
    m_talk.Add(std::move(entry));
}

// A line with neither voice nor text: it animates the speaker for the given time, and
// ShowTalkWindow opens nothing for it because its text is empty.
void CLocalPlayer::AddTalkVariant(CGeneric* speaker, int32_t first, int32_t second, int32_t third, int32_t seconds)
{
    AddTalk(speaker, first, second, third, CStr(), seconds, CWStr());
}

void CLocalPlayer::AddTalkSyncPrev(CGeneric* speaker, int32_t first, int32_t second, int32_t third)
{
    if (!TalkHasRoom())
        return;
    AddTalk(speaker, first, second, third, CStr(), 0, CWStr());
    // As a sync line the entry takes no time of its own: StartTalkLine sends its command together
    // with the line before it, with that line's seconds, and StepTalkEntry then passes over it.
    m_talk[m_talk.GetSize() - 1].kind = TalkSyncLine;
}

// A pause has no speaker and runs through the same timing as a line, with word7 as its seconds.
// With 0 it is marked started in one step and done in a later one.
void CLocalPlayer::AddTalkPause(int32_t seconds)
{
    if (!TalkHasRoom())
        return;
    CTalkEntry entry;
    entry.kind = TalkPause;
    entry.word7 = seconds;
    m_talk.Add(std::move(entry));
}

void CLocalPlayer::AddTalkLookAt(int32_t x, int32_t y, int32_t distance, int32_t angle1, int32_t angle2,
                                 int32_t tunnel)
{
    if (!TalkHasRoom())
        return;
    CTalkEntry entry;
    entry.kind = TalkLookAt;
    // The order must match LookX to LookTunnel, followed by MoveTicks and MoveMode. The last two
    // stay 0 since a direct look-at does not read them.
    entry.tail = {x, y, distance, angle1, angle2, tunnel, 0, 0};
    m_talk.Add(std::move(entry));
}

void CLocalPlayer::AddTalkDelayedLookAt(int32_t x, int32_t y, int32_t distance, int32_t angle1, int32_t angle2,
                                        int32_t tunnel, int32_t moveTicks, int32_t moveMode)
{
    if (!TalkHasRoom())
        return;
    CTalkEntry entry;
    entry.kind = TalkDelayedLookAt;
    entry.tail = {x, y, distance, angle1, angle2, tunnel, moveTicks, moveMode};
    m_talk.Add(std::move(entry));
}

void CLocalPlayer::PlayTalkDefinition()
{
    // An empty definition returns before anything is set, so EndTalk is not reached and the
    // mission hears no end from here.
    if (m_talk.GetSize() == 0)
        return;
    m_nTalkLine = 0;
    m_nTalkState = -1;
    m_bChoice = 0;
    m_bTalkFlag = 0;
    // Remembers whether a choice occurs anywhere in the talk; SkipTalk then refuses to skip the
    // whole talk at once, so that the player reaches the question.
    for (int32_t i = 0; i < m_talk.GetSize(); ++i)
    {
        if (HasChoice(m_talk[i].text))
            m_bTalkFlag = 1;
    }
    // The first entry is handled right away and does not wait for the next regular step.
    StepTalk();
}

// m_pTalkWave holds a wave between the sending of a network line and its return. Setting it to
// null after the release makes a second call do nothing.
void CLocalPlayer::DropTalkWave()
{
    if (m_pTalkWave != nullptr)
        SoundService().WaveRelease(m_pTalkWave);
    m_pTalkWave = nullptr;
}

// Destroys the entries, so callers must close the window and send the stop commands first.
// m_nTalkLine keeps its old value until EndTalk, which the stepping and skipping code calls right
// after.
void CLocalPlayer::ReleaseTalk()
{
    DropTalkWave();
    m_talk.SetSize(0, -1, 1);
    m_bTalkFullTraced = 0;
}

// Reports the end with m_nTalkState as the result: -1 unless a choice was answered. A single game
// tells the mission directly; a network game sends CommandTalkEnd, and ReceiveTalkCommand makes
// the same SEET call when it arrives.
void CLocalPlayer::EndTalk()
{
    // Cleared before the mission is told, so a talk set up from within that call would not have
    // its line number overwritten.
    m_nTalkLine = -1;
    CW* world = GetWorld();
    if (world != nullptr && world->m_script != nullptr && m_pPlayer != nullptr)
    {
        if (IsNetGame() == 0)
            world->m_script->SEET(m_pPlayer->GetNumber(), m_nTalkState);
        else
        {
            auto* command = new CCommand(CommandTalkEnd);
            command->m_pos1.x = static_cast<uint8_t>(m_pPlayer->GetNumber());
            // A result of -1 travels as 0xFFFFFFFF and becomes -1 again through the cast in
            // ReceiveTalkCommand.
            command->m_dwParam = static_cast<uint32_t>(m_nTalkState);
            SendCommand(command, nullptr);
            command->Release();
        }
    }
    m_nTalkState = -1;
}

// The parameter tells ReceiveTalkCommand what the command belongs to: a line index starts that
// line when it returns, while -1 marks the speaker of a sync line, which must not start anything.
void CLocalPlayer::SendTalkCommand(CGeneric* speaker, const int32_t* animations, int32_t seconds, int32_t parameter)
{
    if (!IsTalkingActive(speaker) || animations[0] < 0)
        return;
    auto* command = new CCommand(CommandTalk);
    command->m_pos1 = CByte3(static_cast<uint8_t>(animations[0]), static_cast<uint8_t>(animations[1]),
                             static_cast<uint8_t>(animations[2]));
    command->m_pos2.x = static_cast<uint8_t>(seconds);
    command->m_dwParam = static_cast<uint32_t>(parameter);
    // Without a network the speaker executes the command at once; in a network game it goes
    // through the exchange and reaches the speaker by way of ReceiveTalkCommand.
    if (IsNetGame() == 0)
        static_cast<CActive*>(speaker)->ExecuteImmediateCommand(command);
    else
        SendCommand(command, speaker);
    command->Release();
}

// Does nothing for a missing speaker or one that is no active object, which lets the callers pass
// the speaker of a neighbouring entry without testing it.
void CLocalPlayer::SendStopTalking(CGeneric* speaker)
{
    if (!IsTalkingActive(speaker))
        return;
    auto* command = new CCommand(CommandStopTalking);
    if (IsNetGame() == 0)
        static_cast<CActive*>(speaker)->SetCommand(command);
    else
        SendCommand(command, speaker);
    command->Release();
}

void CLocalPlayer::ApplyLookAt(const CTalkEntry& entry, bool delayed)
{
    CInterfaceService& ui = InterfaceService();
    CW* world = GetWorld();
    // The world and the tunnel view are switched before the camera is placed, so the camera call
    // already works on the view the entry asks for.
    if (world != nullptr)
        ui.SwitchToWorld(world, 0);
    // Both sides are reduced to yes or no before comparing, since the tail word may hold a nonzero
    // value other than 1; the view is switched only when it differs.
    if ((entry.tail[LookTunnel] != 0) != (ui.IsTunnelView() != 0))
        ui.SetTunnelView(entry.tail[LookTunnel] != 0 ? 1 : 0);
    if (delayed)
        ui.MoveViewCameraOver(entry.tail[LookX], entry.tail[LookY], entry.tail[LookDistance], entry.tail[LookAngle1],
                              entry.tail[LookAngle2], entry.tail[MoveTicks], entry.tail[MoveMode]);
    else
        ui.SetViewCamera(entry.tail[LookX], entry.tail[LookY], entry.tail[LookDistance], entry.tail[LookAngle1],
                         entry.tail[LookAngle2]);
}

void CLocalPlayer::SendLookAt(int32_t index, bool delayed)
{
    const CTalkEntry& entry = m_talk[index];
    auto* command = new CCommand(static_cast<uint16_t>(delayed ? CommandTalkDelayedLookAt : CommandTalkLookAt));
    // The player number addresses the command: ReceiveTalkCommand ignores a look-at whose number
    // is not that of the local player.
    command->m_pos1 = CByte3(static_cast<uint8_t>(m_pPlayer != nullptr ? m_pPlayer->GetNumber() : 0),
                             static_cast<uint8_t>(entry.tail[LookAngle1]), static_cast<uint8_t>(entry.tail[LookAngle2]));
    // Packs x into the low and y into the high 16 bits: x 100 and y 50 give 50 * 65536 + 100 =
    // 3276900. ReceiveTalkCommand splits them the same way.
    command->m_dwObjID = static_cast<int32_t>((static_cast<uint32_t>(entry.tail[LookX]) & 0xFFFF) |
                                              (static_cast<uint32_t>(entry.tail[LookY]) << 16));
    command->m_dwObjID2 = entry.tail[LookDistance];
    command->m_pos2.x = static_cast<uint8_t>(entry.tail[LookTunnel]);
    if (delayed)
    {
        command->m_pos2.y = static_cast<uint8_t>(entry.tail[MoveMode]);
        // The entry's index comes back with the command, so that a move that was skipped meanwhile
        // is recognised and ignored.
        command->m_pos2.z = static_cast<uint8_t>(index);
        command->m_dwParam = static_cast<uint32_t>(entry.tail[MoveTicks]);
    }
    SendCommand(command, nullptr);
    command->Release();
}

// Starts a line: its length from the voice wave (or 5 s without voice and duration), the wave and the talk
// commands. Answers 1 when the line started now, 0 when its start waits for the exchange.
int32_t CLocalPlayer::StartTalkLine(CTalkEntry& entry, bool network)
{
    CSoundService& sound = SoundService();
    void* wave = !entry.voice.IsEmpty() ? sound.WaveGet(entry.voice.c_str()) : nullptr;
    CSoundService::STalkWave format;
    if (wave != nullptr && sound.GetWaveFormat(wave, format))
        entry.word7 = WaveSeconds(format);
    else
    {
        if (wave != nullptr)
            sound.WaveRelease(wave);
        // A wave whose format cannot be read is given back and treated as no voice, so the line
        // falls back to the given or the default seconds.
        wave = nullptr;
        if (entry.word7 == 0)
            entry.word7 = DefaultTalkSeconds;
    }
    entry.playState[VoiceWord] = wave != nullptr ? 1 : 0;
    const int32_t index = m_nTalkLine;
    CTalkEntry* next = index + 1 < m_talk.GetSize() ? &m_talk[index + 1] : nullptr;
    // A following sync line speaks along with this one if it has an animation and an active
    // speaker; its command must go out now because its own step will send none.
    const bool syncNext = next != nullptr && next->kind == TalkSyncLine && next->words[0] >= 0 &&
                          IsTalkingActive(next->speaker.Get());
    const bool commanded = IsTalkingActive(entry.speaker.Get()) && entry.words[0] >= 0;
    // In a network game a line whose speaker gets no command has nothing that could come back
    // through the exchange, so it must start here or it would stay pending.
    if (!network || !commanded)
    {
        // A network line is timed by counted steps and needs no clock value; otherwise the start
        // is the game state clock in milliseconds.
        MarkStarted(entry, network ? 0 : gamestateclock::Milliseconds());
        if (wave != nullptr)
        {
            sound.PlayDialogWave(wave);
            // This wave was not stored in m_pTalkWave, so its reference has to be given back here.
            sound.WaveRelease(wave);
            entry.playState[VoiceWord] = 0;
        }
        SendTalkCommand(entry.speaker.Get(), entry.words, entry.word7, network ? index : 0);
        if (syncNext)
            SendTalkCommand(next->speaker.Get(), next->words, entry.word7, -1);
        return 1;
    }
    // The wave plays when the exchange brings the start back.
    DropTalkWave();
    // The member takes over the wave, after DropTalkWave has released one left from a line that
    // was skipped while pending.
    m_pTalkWave = wave;
    // Set before the command is sent, so that a start brought back during the send would not be
    // overwritten by the pending mark.
    SetStart(entry, StartPending);
    SendTalkCommand(entry.speaker.Get(), entry.words, entry.word7, index);
    if (syncNext)
        SendTalkCommand(next->speaker.Get(), next->words, entry.word7, -1);
    return 0;
}

bool CLocalPlayer::IsTalkLineDone(const CTalkEntry& entry, bool network) const
{
    // A delayed look-at is timed in game ticks with or without a network. The comparison is
    // strict: a move of 20 ticks begun at tick 100 is done at tick 121.
    if (entry.kind == TalkDelayedLookAt)
        return static_cast<int64_t>(CGame::GetGameTick()) - StartValue(entry) > entry.tail[MoveTicks];
    int64_t elapsedMs = 0;
    if (network)
    {
        // The rate is held at 1 or more to keep the division valid. With a rate of 20, 60 counted
        // steps make 60 * 1000 / 20 = 3000 ms.
        const int64_t rate = std::max<int64_t>(1, g_nGameRate.load());
        elapsedMs = static_cast<int64_t>(entry.playState[AccumulatedSteps]) * 1000 / rate;
    }
    else
        elapsedMs = gamestateclock::Milliseconds() - StartValue(entry);
    if (elapsedMs < static_cast<int64_t>(entry.word7) * 1000)
        return false;
    // A choice ends by the player's answer (a replayed talk goes on by its time).
    return entry.playState[ChoiceWord] == 0 || g_bTalkReplay.load() != 0;
}

void CLocalPlayer::StepTalk()
{
    if (m_nTalkLine < 0 || m_nTalkLine >= m_talk.GetSize())
        return;
    StepTalkEntry();
}

// Handles one entry per call: it either starts the entry, lets it run on, or finishes it and moves
// to the next, which then starts on a later call. Entry references end with ReleaseTalk, so the
// stop commands and the window come first.
void CLocalPlayer::StepTalkEntry()
{
    const bool network = IsNetGame() != 0;
    const int32_t index = m_nTalkLine;
    CTalkEntry& entry = m_talk[index];
    const bool last = index + 1 >= m_talk.GetSize();
    CGeneric* speaker = entry.speaker.Get();
    // A speaker that exists but is no longer active ends the whole talk, not just its line. An
    // entry without a speaker is not affected.
    if (speaker != nullptr && !speaker->IsActive())
    {
        CloseTalkWindow();
        // The sync line's speaker was set talking together with this line and would otherwise go
        // on by itself.
        if (!last && m_talk[index + 1].kind == TalkSyncLine)
            SendStopTalking(m_talk[index + 1].speaker.Get());
        ReleaseTalk();
        EndTalk();
        return;
    }
    // These two kinds take no time and are passed in one step. In a network game the camera moves
    // when the look-at command comes back.
    if (entry.kind == TalkLookAt || entry.kind == TalkSyncLine)
    {
        if (entry.kind == TalkLookAt)
        {
            if (network)
                SendLookAt(index, false);
            else
                ApplyLookAt(entry, false);
        }
        if (!last)
        {
            ++m_nTalkLine;
            return;
        }
        // When the talk ends on such an entry, the line before it may have been the last one
        // spoken, so its speaker is stopped too.
        SendStopTalking(speaker);
        if (index > 0)
            SendStopTalking(m_talk[index - 1].speaker.Get());
        ReleaseTalk();
        EndTalk();
        return;
    }
    // A start value of 0 means that the entry has not been touched yet. Starting uses up this
    // call, so even an entry of no length lasts until a later one.
    if (GetStart(entry) == 0)
    {
        if (entry.kind == TalkLine)
            StartTalkLine(entry, network);
        else if (entry.kind == TalkDelayedLookAt)
        {
            if (network)
            {
                SetStart(entry, StartPending);
                SendLookAt(index, true);
            }
            else
            {
                MarkStarted(entry, static_cast<int64_t>(CGame::GetGameTick()));
                ApplyLookAt(entry, true);
            }
        }
        else
            MarkStarted(entry, network ? 0 : gamestateclock::Milliseconds());
        return;
    }
    if (!IsStarted(entry))
        return; // the start is pending in the exchange
    // Counting begins after the pending test above, so waiting for the exchange does not shorten
    // the line. Delayed look-ats are left out as they go by the game tick.
    if (network && entry.kind != TalkDelayedLookAt)
        ++entry.playState[AccumulatedSteps];
    if (!IsTalkLineDone(entry, network))
        return;
    // Must come before the line number changes, because CloseTalkWindow closes the window of the
    // current line.
    CloseTalkWindow();
    if (last)
    {
        SendStopTalking(speaker);
        if (index > 0)
            SendStopTalking(m_talk[index - 1].speaker.Get());
        ReleaseTalk();
        EndTalk();
        return;
    }
    ++m_nTalkLine;
}

// Skips the current entry, or the whole talk when all is set. With no talk running, the world's
// script is told through SEEC instead.
void CLocalPlayer::SkipTalk(int32_t all, int32_t fromClick)
{
    const bool replay = g_bTalkReplay.load() != 0;
    if (m_nTalkLine < 0 || m_nTalkLine >= m_talk.GetSize())
    {
        CW* world = CGame::GetWorld(m_nWorld);
        if (world != nullptr && world->m_script != nullptr)
            world->m_script->SEEC();
        return;
    }
    if (all != 0 && m_bTalkFlag != 0 && !replay)
        all = 0;
    CTalkEntry& current = m_talk[m_nTalkLine];
    // An open choice can only be left by a click that hits one of its answers; keys and clicks
    // beside the answers return with the talk unchanged. During a replay this is not asked.
    if (current.playState[ChoiceWord] != 0 && !replay)
    {
        if (fromClick == 0)
            return;
        int32_t x = 0;
        int32_t y = 0;
        InterfaceService().GetMousePosition(x, y);
        // The mouse position is divided by ChoiceMousePixels before the test: 120 pixels become
        // 15.
        const int32_t answer = InterfaceService().GetSpeechChoiceAt(current.playState[WindowWord],
                                                                   x / ChoiceMousePixels, y / ChoiceMousePixels);
        if (answer < 0)
            return;
        // Kept until EndTalk, which passes it to the mission as the result of the talk.
        m_nTalkState = answer;
    }
    // Runs on through pauses, sync lines and look-ats until it stands on the next talk line, which
    // StepTalk then starts. Look-ats on the way are applied at once, without their delay, so the
    // camera ends where the talk would have left it.
    for (;;)
    {
        const int32_t index = m_nTalkLine;
        CTalkEntry& entry = m_talk[index];
        const bool last = index + 1 >= m_talk.GetSize();
        CTalkEntry* next = last ? nullptr : &m_talk[index + 1];
        // Includes a pending line, whose commands have already been sent. If its start returns
        // later, ReceiveTalkCommand finds another current line and drops it.
        if (entry.kind == TalkLine && GetStart(entry) != 0)
        {
            SoundService().StopDialogSound();
            SendStopTalking(entry.speaker.Get());
            if (next != nullptr && next->kind == TalkSyncLine)
                SendStopTalking(next->speaker.Get());
        }
        else if (entry.kind == TalkLookAt || entry.kind == TalkDelayedLookAt)
            ApplyLookAt(entry, false);
        CloseTalkWindow();
        if (last || all != 0)
        {
            SendStopTalking(entry.speaker.Get());
            if (next != nullptr)
                SendStopTalking(next->speaker.Get());
            else if (index > 0)
                SendStopTalking(m_talk[index - 1].speaker.Get());
            ReleaseTalk();
            EndTalk();
            return;
        }
        ++m_nTalkLine;
        if (m_talk[m_nTalkLine].kind == TalkLine)
            return;
    }
}

// Ends an open choice without a click, with 0 as its answer, and answers 1 if there was one to
// end.
int32_t CLocalPlayer::AnswerTalkChoice()
{
    if (m_nTalkLine < 0 || m_nTalkLine >= m_talk.GetSize() || m_talk[m_nTalkLine].playState[ChoiceWord] == 0)
        return 0;
    m_nTalkState = 0;
    CloseTalkWindow();
    m_talk[m_nTalkLine].playState[ChoiceWord] = 0;
    // With no seconds left and the choice flag cleared, IsTalkLineDone lets the next steps finish
    // the line in the normal way.
    m_talk[m_nTalkLine].word7 = 0;
    return 1;
}

void CLocalPlayer::ShowTalkWindow(int32_t x, int32_t y, int32_t flags)
{
    if (m_nTalkLine < 0 || m_nTalkLine >= m_talk.GetSize())
        return;
    CTalkEntry& entry = m_talk[m_nTalkLine];
    if (entry.text.IsEmpty())
        return;
    CInterfaceService& ui = InterfaceService();
    const bool choice = HasChoice(entry.text);
    // The text appears for a choice, when the option asks for it, or when there is no voice to
    // hear; otherwise the voice stands alone.
    const bool shown = choice || ui.GetUserOption(CInterfaceService::OptionTalkTooltips) != 0 ||
                       entry.voice.IsEmpty() || !VoiceFileExists(entry.voice);
    if (!shown)
        return;
    // Later calls for the same line only move its window, so the tip and the mode bit are set
    // once.
    if (entry.playState[WindowWord] != 0)
    {
        ui.MoveSpeechWindow(entry.playState[WindowWord], x, y);
        return;
    }
    const bool replay = g_bTalkReplay.load() != 0;
    entry.playState[WindowWord] = ui.OpenSpeechWindow(entry.text, x, y, flags, choice ? 1 : 0, replay ? 0 : 1);
    entry.playState[ChoiceWord] = choice ? 1 : 0;
    if (choice && !replay && HasTranslation("translateTalkChoiceTip") != 0)
    {
        // The pinned console text is saved before the tip replaces it; m_bChoice tells
        // CloseTalkWindow to put it back.
        m_strChoiceTip = m_strPinned;
        m_bChoice = 1;
        CWStr tip;
        TranslateToStr(tip, "translateTalkChoiceTip");
        SetConsoleText(tip);
    }
    // A choice clears the talk mode bit and a plain line sets it; a replay leaves it alone.
    if (!replay)
        ui.SetTalkModeBit(choice ? 0 : 1);
}

CGeneric* CLocalPlayer::GetTalkSpeaker() const
{
    if (m_nTalkLine < 0 || m_nTalkLine >= m_talk.GetSize())
        return nullptr;
    const CTalkEntry& entry = m_talk[m_nTalkLine];
    // In a network game a line has no speaker until the exchange has brought its start back.
    if (IsNetGame() != 0 && !IsStarted(entry))
        return nullptr;
    return entry.speaker.Get();
}

// Works on the current line, so it has to be called before m_nTalkLine or the entries change. The
// words are cleared, which makes a repeated call harmless.
void CLocalPlayer::CloseTalkWindow()
{
    if (m_nTalkLine < 0 || m_nTalkLine >= m_talk.GetSize())
        return;
    CTalkEntry& entry = m_talk[m_nTalkLine];
    if (entry.playState[WindowWord] != 0)
        InterfaceService().CloseSpeechWindow(entry.playState[WindowWord]);
    entry.playState[WindowWord] = 0;
    entry.playState[ChoiceWord] = 0;
    if (m_bChoice != 0)
    {
        m_bChoice = 0;
        SetConsoleText(CWStr(m_strChoiceTip));
    }
}

void CLocalPlayer::ReportTalkPause(int32_t n)
{
    if (m_pPlayer == nullptr)
        return;
    if (IsNetGame() == 0)
    {
        CW* world = GetWorld();
        if (world != nullptr && world->m_script != nullptr)
            world->m_script->SEEPITT(n, m_pPlayer->GetNumber());
        return;
    }
    // Every peer's mission hears it when the command executes: x the player, y the event.
    SendPlayerPair(CommandTalkEvent, n);
}

void CLocalPlayer::ExecuteTalkCommand(CPlayer* player, CCommand* command, int32_t)
{
    ReceiveTalkCommand(player, command);
}

void CLocalPlayer::ReceiveTalkCommand(CPlayer* player, CCommand* command)
{
    if (player == nullptr || command == nullptr)
        return;
    CW* world = GetWorld();
    CAIW* script = world != nullptr ? world->m_script : nullptr;
    // With no player this is -1, which a byte in the command cannot equal, so look-ats are then
    // ignored.
    const int32_t local = m_pPlayer != nullptr ? m_pPlayer->GetNumber() : -1;
    switch (command->m_nCom)
    {
        case CommandTalk:
        {
            const auto parameter = static_cast<int32_t>(command->m_dwParam);
            // Only the local player's own numbered commands start a line here; those of other
            // players and of sync lines go straight on to AddCommand.
            if (parameter != -1 && player == m_pPlayer)
            {
                // Happens when the line was skipped while its start was under way; the command is
                // then not passed to the speaker either.
                if (parameter != m_nTalkLine || m_nTalkLine < 0 || m_nTalkLine >= m_talk.GetSize())
                    return; // a line no longer current
                CTalkEntry& entry = m_talk[m_nTalkLine];
                MarkStarted(entry, 0);
                // The wave has been held since StartTalkLine, so sound and talk command begin
                // together.
                if (m_pTalkWave != nullptr)
                {
                    SoundService().PlayDialogWave(m_pTalkWave);
                    DropTalkWave();
                }
                entry.playState[VoiceWord] = 0;
            }
            player->AddCommand(command, &m_pReceivedUnits);
            return;
        }
        case CommandTalkEnd:
            if (script != nullptr)
                script->SEET(command->m_pos1.x, static_cast<int32_t>(command->m_dwParam));
            return;
        case CommandTalkEvent:
            if (script != nullptr)
                script->SEEPITT(command->m_pos1.y, command->m_pos1.x);
            return;
        case CommandTalkLookAt:
        case CommandTalkDelayedLookAt:
        {
            if (command->m_pos1.x != local)
                return;
            CTalkEntry look;
            const auto packed = static_cast<uint32_t>(command->m_dwObjID);
            // Reverses the packing of SendLookAt: 3276900 gives x 100 and y 50. The order is that
            // of the tail words, with the ticks and the mode last.
            look.tail = {static_cast<int32_t>(packed & 0xFFFF), static_cast<int32_t>(packed >> 16),
                         command->m_dwObjID2, command->m_pos1.y, command->m_pos1.z, command->m_pos2.x,
                         static_cast<int32_t>(command->m_dwParam), command->m_pos2.y};
            if (command->m_nCom == CommandTalkLookAt)
            {
                ApplyLookAt(look, false);
                return;
            }
            // A direct look-at is applied whatever the line, but a delayed one must still be the
            // current entry, since its start is marked there.
            if (command->m_pos2.z != m_nTalkLine || m_nTalkLine < 0 || m_nTalkLine >= m_talk.GetSize())
                return;
            MarkStarted(m_talk[m_nTalkLine], static_cast<int64_t>(CGame::GetGameTick()));
            ApplyLookAt(look, true);
            return;
        }
        default:
            return;
    }
}
