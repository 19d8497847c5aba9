/*
 * Gives the console four voice chat commands: one traces the state, the others set the transmit
 * targets, a player's voice switch and the microphone file. Arguments are split into words and
 * read as bounded decimal numbers; input that does not parse gets a usage trace and 0. Player
 * numbers 0 to 15 double as bit positions in the target mask. The changes go through CDPNetBase
 * and CDPNetVoice, and registration ties each function to its console name.
 */
#include "app/NetVoiceCommands.h"

#include "app/NetConsoleWords.h"
#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CSWDFileSystem.h"
#include "core/ConsoleNames.h"
#include "core/Network/CDPNetVoice.h"
#include "core/Network/CVoiceClient.h"
#include "core/Network/VoiceCodecs.h"
#include "core/Network2/CDPNetBase.h"
#include "core/TraceLog.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"

#include <string>

namespace
{

// The text belongs to the codec entry found, so the caller must not free it; an unlisted guid
// gives "none".
const char* CodecText(const CGuid& guid)
{
    const voicecodec::SCodec* codec = voicecodec::FindByGuid(guid);
    return codec != nullptr ? codec->info.name.c_str() : "none";
}

int32_t HostNumber()
{
    return CDPNetBase::GetPlayerNumber(CDPNetBase::GetHostId());
}

// A running game's player object takes precedence; without a controller or its player the number
// comes from the session's local id.
int32_t OwnNumber()
{
    const CLocalPlayer* controller = CGame::GetLocalController();
    if (controller != nullptr && controller->GetPlayer() != nullptr)
        return controller->GetPlayer()->GetNumber();
    return CDPNetBase::GetPlayerNumber(CDPNetBase::GetLocalId());
}

// A player number 0..15 from a number, "host" or "self"; -1 for anything else.
int32_t ReadPlayer(const std::string& word)
{
    if (word == "host")
        return HostNumber();
    if (word == "self")
        return OwnNumber();
    // ParseNumber wants the whole word, so "7" gives 7, and "16", "7a" or an empty word gives -1.
    uint32_t number = 0;
    return netconsole::ParseNumber(word, 15, number) ? static_cast<int32_t>(number) : -1;
}

} // namespace

// The codec list needs no session and is traced even when the command then returns 0.
int32_t NetVoiceCommand()
{
    // The codecs a "Network\NetVoice" "Codec" setting may name.
    for (const voicecodec::SCodec& codec : voicecodec::Table())
        TraceLog("Net.Voice codec %s %s, at most %u bits a second\n", codec.info.guid.ToText().data(),
                 codec.info.name.c_str(), codec.info.maxBitsPerSecond);
    // Held until the last use of the voice object, its server and its client; a new early return
    // must unlock first.
    CDPNetBase::Lock();
    CDPNetVoice* voice = CDPNetBase::GetVoice();
    if (voice == nullptr)
    {
        CDPNetBase::Unlock();
        TraceLog("Net.Voice: no session\n");
        return 0;
    }
    std::string targets;
    // Each target reads ID(NUMBER): session id 5 with player number 2 is traced as " 5(2)".
    for (const uint32_t id : voice->GetTargets())
        targets += " " + std::to_string(id) + "(" + std::to_string(CDPNetBase::GetPlayerNumber(id)) + ")";
    const CVoiceServer* server = voice->GetServer();
    TraceLog("Net.Voice state=%d server=%s mute=0x%04X chat=0x%04X targets:%s\n", voice->GetState(),
             server != nullptr && server->IsRunning() ? CodecText(server->GetCodec()) : "none",
             CDPNetBase::GetVoiceMuteMask(), CDPNetBase::GetVoiceChatTargets(), targets.empty() ? " none" : targets);
    if (const CVoiceClient* client = voice->GetClient())
    {
        const CVoiceClient::SStats& stats = client->GetStats();
        std::string dropped;
        for (uint32_t why = 0; why < CVoiceClient::DropCount; ++why)
            if (const uint32_t count = stats.dropped[why]; count != 0)
                dropped += std::string(", ") + CVoiceClient::DropName(why) + " " + std::to_string(count);
        TraceLog("Net.Voice client codec=%s sent=%u accepted=%u played=%u concealed=%u decode errors=%u speaking=%u"
                 "%s\n",
                 CodecText(client->GetCodec()), stats.framesSent.load(), stats.framesAccepted.load(),
                 stats.framesPlayed.load(), stats.framesConcealed.load(), stats.decodeErrors.load(),
                 stats.speakers.load(), dropped);
    }
    CDPNetBase::Unlock();
    return 1;
}

int32_t NetVoiceTargetsCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    const std::string word = netconsole::SplitWord(rest);
    uint32_t mask = 0;
    if (word == "host" || word == "-host")
    {
        const int32_t host = HostNumber();
        // Host number 2 gives the bit 0x0004, so "host" means 0x0004 and "-host" means 0xFFFB. A
        // number outside 0 to 15 gives no bit, and the two masks become 0 and 0xFFFF.
        const uint32_t bit = host >= 0 && host < 16 ? 1u << host : 0u;
        mask = word == "host" ? bit : 0xFFFFu & ~bit;
    }
    else if (!netconsole::ParseNumber(word, 0xFFFF, mask) || !rest.empty())
    {
        // The mask is read as decimal although it is traced in hexadecimal: "5" means players 0
        // and 2, and "0x5" ends here.
        TraceLog("Net.VoiceTargets: MASK (of player numbers), host or -host\n");
        return 0;
    }
    const int32_t done = CDPNetVoice::SetTransmitTargets(static_cast<int32_t>(mask));
    TraceLog("Net.VoiceTargets 0x%04X: %s\n", mask, done != 0 ? "set" : "voice is not connected");
    return done;
}

int32_t NetVoiceEnabledCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    const int32_t player = ReadPlayer(netconsole::SplitWord(rest));
    uint32_t enabled = 0;
    // ReadPlayer's SplitWord has already cut the player off, so this one yields the switch. The
    // range is tested again because the numbers behind "host" and "self" come unbounded from the
    // session or the game.
    if (player < 0 || player > 15 || !netconsole::ParseNumber(netconsole::SplitWord(rest), 1, enabled) || !rest.empty())
    {
        TraceLog("Net.VoiceEnabled: PLAYER (0-15, host or self) 0|1\n");
        return 0;
    }
    CDPNetBase::SetVoiceEnabled(player, static_cast<int32_t>(enabled));
    TraceLog("Net.VoiceEnabled %d %u: mute=0x%04X\n", player, enabled, CDPNetBase::GetVoiceMuteMask());
    return 1;
}

int32_t NetVoiceFileCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    const std::string name = netconsole::SplitWord(rest);
    // A name with a blank in it leaves a rest and is refused; trailing blanks leave none.
    if (name.empty() || !rest.empty() || !CSWDFileSystem::IsSafeRelativeName(name.c_str()))
    {
        TraceLog("Net.VoiceFile: NAME (a wave file of the file system)\n");
        return 0;
    }
    return LoadVoiceCaptureFile(name.c_str()) ? 1 : 0;
}

void RegisterNetVoiceConsoleEntries()
{
    // This command takes no text; the other three are registered with the form for functions that
    // take a string.
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetInt(ConsoleNames::NetVoice, NetVoiceCommand)
                           .SetHelp("Net.Voice: voice chat's state, codec, targets and counts to the trace."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::NetVoiceTargets, NetVoiceTargetsCommand)
                           .SetHelp("Net.VoiceTargets MASK|host|-host: whom voice goes to, as the chat line's target "
                                    "(a mask of player numbers)."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::NetVoiceEnabled, NetVoiceEnabledCommand)
                           .SetHelp("Net.VoiceEnabled PLAYER|host|self 0|1: a player's voice heard or excluded."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::NetVoiceFile, NetVoiceFileCommand)
                           .SetHelp("Net.VoiceFile NAME: the file microphones (TARNHELVE_VOICE_INPUT=file) play the "
                                    "wave file."));
}
