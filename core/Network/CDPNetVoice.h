#pragma once

#include "core/CGuid.h"
#include "core/CRefCounted.h"
#include "core/CRefCountedPtr.h"
#include "core/Network/CVoiceClient.h"
#include "core/Network/CVoiceServer.h"
#include "core/Network/CVoiceTargets.h"
#include "core/Network/VoiceCodecs.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::net
{
class PeerSession;
}

// Voice chat of the network session: one object per session. The host runs the voice server, which names the codec;
// every peer, the host too, runs a voice client that sends its speech to its transmit targets and plays what the
// others say. Init, Disconnect and the target updates run on the game or main thread under the network lock; the
// connect ends on the client's voice thread. The target set and the state are guarded by the object's mutex, the
// process-wide pending connect by the class's.
class CDPNetVoice : public CRefCounted
{
public:
    enum : int32_t
    {
        StateConnected = 1,
        StateConnecting = 2,
        StateDisconnected = 3,
    };

    // ---- The player's switch ("UseNetVoice") and whom this peer's voice goes to. ----
    static void SetEnabled(int32_t enabled);
    static int32_t IsEnabled();
    // Rebuilds the transmit targets from the chat target mask (bit n: player number n): 1 on success, 0 while voice
    // is not connected or the client refused. Mode 0 sends to nobody. The rule reads the session's players, so its
    // body lives with the session (core/Network2/CDPNetVoiceTargets.cpp), as does the mask last given.
    static int32_t SetTransmitTargets(int32_t mask);
    static int32_t GetTransmitMode();

    CDPNetVoice() = default;
    ~CDPNetVoice() override;

    // After hosting (host 1) or joining (host 0): the host's server, the audio check, then the client's connect. The
    // first failing result, or 0; without a microphone or sound output (DVERR_RUNSETUP) no client starts.
    uint32_t Init(const std::shared_ptr<platform::net::PeerSession>& peer, int32_t host);
    // Releases the client, the target set and the server; a later Init starts again.
    void Disconnect();
    // The codecs the client offers (asked of a client made for nothing else).
    uint32_t EnumerateCodecs();
    // Whether this machine has a microphone and a sound output. There is no set-up wizard to run: asking for it
    // checks again.
    uint32_t CheckAudio(int32_t runWizard, int32_t forceWizard);
    uint32_t StartServer(const std::shared_ptr<platform::net::PeerSession>& peer, uint32_t sessionType);
    uint32_t StartClient(const std::shared_ptr<platform::net::PeerSession>& peer, int32_t asynchronous);
    // The client's connect ended (voice thread).
    uint32_t OnConnectResult(uint32_t result);
    // The client's message handler: the connect result goes to the pending connect.
    static int32_t OnVoiceMessage(void* context, uint32_t message, void* data);

    // ---- What the session calls. ----
    // A message of the voice channel (the session's thread); `player`: the sender is a player of the session.
    void Receive(uint32_t sender, bool player, const uint8_t* data, size_t size);
    // Every receive step: the volume received voice plays at, and the work of a client without a thread of its own.
    void Step();
    // Edits the target set and hands it to the client, while connected (else DVERR_NOTCONNECTED).
    uint32_t UpdateTargets(const std::function<void(CVoiceTargets&)>& edit);

    int32_t GetState() const { return m_nState; }
    // The client and the server while they exist (under the network lock).
    CVoiceClient* GetClient() const { return m_pClient.Get(); }
    CVoiceServer* GetServer() const { return m_pServer.Get(); }
    const std::vector<SVoiceCodecInfo>& GetCodecs() const { return m_codecs; }
    const CGuid& GetCodecGuid() const { return m_guidCodec; }
    uint32_t GetDeviceMode() const { return m_dwDeviceMode; }
    // The session ids of the target set (empty while there is none).
    std::vector<uint32_t> GetTargets() const;

    // Where the clients' sound comes from and goes to from now on (tests); an empty set restores the sound device
    // and the microphone of the settings.
    static void SetDevices(SVoiceDevices devices);
    // The object whose connect is pending (null: none).
    static CDPNetVoice* GetPendingConnect();

    VoiceMessageHandler m_clientHandler = &OnVoiceMessage;
    VoiceMessageHandler m_serverHandler = &AnswerZero;

private:
    static int32_t AnswerZero(void* context, uint32_t message, void* data);
    static void SetPendingConnect(CDPNetVoice* voice);
    static void ForgetPendingConnect(CDPNetVoice* voice);

    mutable std::mutex m_lock;
    CRefCountedPtr<CVoiceClient> m_pClient;
    CRefCountedPtr<CVoiceServer> m_pServer;
    CRefCountedPtr<CVoiceTargets> m_pTargets;
    std::atomic<uint32_t> m_dwDeviceMode{0};
    std::vector<SVoiceCodecInfo> m_codecs;
    CGuid m_guidCodec = voicecodec::DPVCTGUID_SC03;
    std::atomic<int32_t> m_nState{StateDisconnected};
};

// A wave file of the file system as the file microphones' recording (mono at 16 kHz; other waves are mixed down and
// resampled). False, with the reason traced, for a file that cannot be read or is no PCM wave.
bool LoadVoiceCaptureFile(const char* name);
