/*
 * Runs one peer's part in voice chat: it starts the server on the host, checks the audio devices,
 * connects the client and keeps its transmit targets. Init drives that sequence; the asynchronous
 * connect ends later in OnVoiceMessage, which takes the object out of the process-wide pending
 * connect and passes the result to OnConnectResult. Only then do a target set and the connected
 * state exist, which UpdateTargets requires. m_lock guards the changes of the client, server and
 * target pointers, and must be free while the client disconnects. The last function loads a wave
 * file as the recording of the file microphone.
 */
#include "core/Network/CDPNetVoice.h"

#include "core/CSWDFile.h"
#include "core/CSettingsKey.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/Network/VoiceResults.h"
#include "core/Network/VoiceWire.h"
#include "core/TraceLog.h"
#include "platform/Clock.h"
#include "platform/audio/SoundDevice.h"
#include "platform/audio/VoiceCapture.h"
#include "platform/net/PeerSession.h"
#include "sound/CWave.h"
#include "sound/DXSound.h"
#include "sound/GameSound.h"
#include "sound/SoundSettings.h"

#include <algorithm>
#include <utility>

using platform::net::DV_PENDING;
using platform::net::Failed;

namespace
{

constexpr const char* NetVoiceKey = "Network\\NetVoice";

std::atomic<int32_t> s_enabled{0};

// The devices the clients are made with (tests), and the pending connect: both process-wide.
std::mutex s_devicesLock;
SVoiceDevices s_devices;
std::mutex s_pendingLock;
CRefCountedPtr<CDPNetVoice> s_pending;

// Answers a copy, so that a caller works with one consistent set while SetDevices may replace the
// shared one.
SVoiceDevices CurrentDevices()
{
    const std::lock_guard hold(s_devicesLock);
    return s_devices;
}

// Milliseconds from the devices' own clock when they bring one; otherwise the monotonic
// nanoseconds divided by a million, so 2,500,000 ns gives 2.
uint64_t VoiceNowMs(const SVoiceDevices& devices)
{
    return devices.clock ? devices.clock() : platform::MonotonicNanoseconds() / 1000000u;
}

// The mixer received voice plays through: the devices' own, else the running sound device's.
std::shared_ptr<platform::SoundMixer> PlaybackMixer(const SVoiceDevices& devices)
{
    if (devices.mixer != nullptr)
        return devices.mixer;
    const SDXSoundState& sound = DXSoundState();
    return sound.device != nullptr ? sound.device->GetMixer() : nullptr;
}

// The microphone's maker: the devices' own, else the backend "Network\NetVoice" "Input" names.
std::function<std::unique_ptr<platform::VoiceCapture>()> MicrophoneMaker(const SVoiceDevices& devices)
{
    if (devices.capture)
        return devices.capture;
    // The setting is read here, not when the microphone is made: the returned function holds the
    // chosen name by value, and a later change of "Input" does not reach it.
    CSettingsKey key(CSettingsKey::Root(), NetVoiceKey);
    CStr setting;
    key.QueryString("Input", setting);
    const std::string name = platform::ChooseVoiceCaptureName(setting.c_str());
    return [name]
    {
        return platform::CreateVoiceCapture(name);
    };
}

// Whether the machine has what voice chat needs: a sound output to play on and a microphone that opens.
uint32_t CheckAudioSetup(const SVoiceDevices& devices, uint32_t /*flags*/)
{
    if (PlaybackMixer(devices) == nullptr)
        return DVERR_RUNSETUP;
    // Opening is the real test: a backend that creates a capture may still fail to open it at the
    // codec's rate. The trial capture is closed again at once and is not the one the client will
    // use.
    std::unique_ptr<platform::VoiceCapture> capture = MicrophoneMaker(devices)();
    if (capture == nullptr || !capture->Open(voicecodec::SampleRate))
        return DVERR_RUNSETUP;
    capture->Close();
    return DV_OK;
}

// "Codec" as text: the user's value when it is a string, else the machine-wide one; all zero when neither is.
CGuid ReadWantedCodec()
{
    CSettingsKey key(CSettingsKey::Root(), NetVoiceKey);
    platform::SettingsValue value;
    if ((key.QueryUserValue("Codec", value) && value.type == platform::SettingsType::String) ||
        (key.QueryMachineValue("Codec", value) && value.type == platform::SettingsType::String))
        return CGuid::FromText(value.data.c_str());
    return CGuid();
}

const char* CodecName(const CGuid& guid)
{
    const voicecodec::SCodec* codec = voicecodec::FindByGuid(guid);
    return codec != nullptr ? codec->info.name.c_str() : "none";
}

} // namespace

// ---- The switch. ----

void CDPNetVoice::SetEnabled(int32_t enabled)
{
    s_enabled = enabled != 0 ? 1 : 0;
}

int32_t CDPNetVoice::IsEnabled()
{
    return s_enabled;
}

// ---- The object. ----

CDPNetVoice::~CDPNetVoice()
{
    // Stops a client thread still running (a process that ends with its session open).
    if (m_pClient.Get() != nullptr)
        m_pClient.Get()->Disconnect(DVFLAGS_SYNC);
}

// The server's message handler: the server needs one, but none of its messages matter here.
int32_t CDPNetVoice::AnswerZero(void* /*context*/, uint32_t /*message*/, void* /*data*/)
{
    return 0;
}

void CDPNetVoice::SetDevices(SVoiceDevices devices)
{
    const std::lock_guard hold(s_devicesLock);
    s_devices = std::move(devices);
}

CDPNetVoice* CDPNetVoice::GetPendingConnect()
{
    const std::lock_guard hold(s_pendingLock);
    return s_pending.Get();
}

void CDPNetVoice::SetPendingConnect(CDPNetVoice* voice)
{
    const std::lock_guard hold(s_pendingLock);
    s_pending = voice;
}

// Clears the slot only when it still holds this object, so that an old session that ends late
// cannot drop the pending connect of a newer one.
void CDPNetVoice::ForgetPendingConnect(CDPNetVoice* voice)
{
    const std::lock_guard hold(s_pendingLock);
    if (s_pending.Get() == voice)
        s_pending.Clear();
}

// A server that fails does not stop the client: its error is kept in `first` and wins over later
// results, so a failed server followed by a good client still answers the server's error. The
// client connects asynchronously, so 0 means the connect was started or is done, not that voice is
// connected; GetState tells that.
uint32_t CDPNetVoice::Init(const std::shared_ptr<platform::net::PeerSession>& peer, int32_t host)
{
    uint32_t first = DV_OK;
    if (host != 0)
    {
        const uint32_t result = StartServer(peer, DVSESSIONTYPE_PEER);
        if (Failed(result))
        {
            ReportVoiceError(__LINE__, result);
            first = result;
        }
    }
    const uint32_t audio = CheckAudio(0, 0);
    if (Failed(audio))
    {
        TraceLog("Voice: no microphone or no sound output here: voice chat is off on this computer\n");
        return first != DV_OK ? first : audio;
    }
    const uint32_t client = StartClient(peer, 1);
    if (Failed(client))
    {
        ReportVoiceError(__LINE__, client);
        return first != DV_OK ? first : client;
    }
    return first;
}

// Ends the client before the server, so that the host's own client leaves while its server still
// runs. Calling it again, or before Init, finds no client and no server and only sets the state
// and forgets the pending connect.
void CDPNetVoice::Disconnect()
{
    CVoiceClient* client = nullptr;
    {
        const std::lock_guard hold(m_lock);
        client = m_pClient.Get();
    }
    if (client != nullptr)
    {
        // Without the object's lock: the voice thread may wait for it before it ends.
        const uint32_t result = client->Disconnect(DVFLAGS_SYNC);
        if (Failed(result) && result != DVERR_NOTCONNECTED)
            ReportVoiceError(__LINE__, result);
        // Taken again only now that the synchronous disconnect has returned. The target set goes
        // together with the client, so UpdateTargets and GetTargets never see one without the
        // other's removal under way.
        const std::lock_guard hold(m_lock);
        m_pTargets.Clear();
        m_pClient.Clear();
    }
    m_nState = StateDisconnected;
    if (CVoiceServer* server = m_pServer.Get())
    {
        const uint32_t result = server->StopSession(0);
        if (Failed(result))
            ReportVoiceError(__LINE__, result);
        const std::lock_guard hold(m_lock);
        m_pServer.Clear();
    }
    ForgetPendingConnect(this);
}

// Asks twice: the call without a buffer must answer DVERR_BUFFERTOOSMALL and the count, the second
// fills a vector of that size. m_codecs is replaced only when both calls went well, so a failure
// keeps the earlier list.
uint32_t CDPNetVoice::EnumerateCodecs()
{
    const CRefCountedPtr<CVoiceClient> client = CRefCountedPtr<CVoiceClient>::Adopted(new CVoiceClient());
    uint32_t count = 0;
    uint32_t result = client->GetCompressionTypes(nullptr, &count, 0);
    if (result != DVERR_BUFFERTOOSMALL)
    {
        ReportVoiceError(__LINE__, result);
        return result;
    }
    std::vector<SVoiceCodecInfo> codecs(count);
    result = client->GetCompressionTypes(codecs.data(), &count, 0);
    if (Failed(result))
    {
        ReportVoiceError(__LINE__, result);
        return result;
    }
    // The second call may answer a smaller count than the first, so unused entries are cut off.
    codecs.resize(count);
    m_codecs = std::move(codecs);
    return DV_OK;
}

// The second check runs when the first one asks for a set-up and runWizard is set, or whatever the
// first one found when forceWizard is set. Its result replaces the first, and only the final one
// is reported.
uint32_t CDPNetVoice::CheckAudio(int32_t runWizard, int32_t forceWizard)
{
    const SVoiceDevices devices = CurrentDevices();
    uint32_t result = CheckAudioSetup(devices, DVFLAGS_QUERYONLY);
    if ((result == DVERR_RUNSETUP && runWizard != 0) || forceWizard != 0)
        result = CheckAudioSetup(devices, DVFLAGS_ALLOWBACK);
    if (Failed(result))
        ReportVoiceError(__LINE__, result);
    return result;
}

uint32_t CDPNetVoice::StartServer(const std::shared_ptr<platform::net::PeerSession>& peer, uint32_t sessionType)
{
    const CRefCountedPtr<CVoiceServer> server = CRefCountedPtr<CVoiceServer>::Adopted(new CVoiceServer());
    uint32_t result = server->Initialize(peer, m_serverHandler, nullptr);
    if (Failed(result))
        return result;
    {
        const std::lock_guard hold(m_lock);
        m_pServer = server.Get();
    }
    // The list is filled once and reused by later servers of this object. The result is not tested
    // here, because an empty list shows up as a failed choice below.
    if (m_codecs.empty())
        EnumerateCodecs();
    const CGuid wanted = ReadWantedCodec();
    const SVoiceCodecInfo* chosen = voicecodec::Choose(m_codecs, wanted);
    if (chosen == nullptr)
        return DVERR_COMPRESSIONNOTSUPPORTED;
    m_guidCodec = chosen->guid;
    // The server does not run with SC03: when the choice falls on it, the session is described
    // with GSM instead. Other choices pass unchanged.
    if (m_guidCodec == voicecodec::DPVCTGUID_SC03)
        m_guidCodec = voicecodec::DPVCTGUID_GSM;
    SVoiceSessionDesc desc;
    desc.sessionType = sessionType;
    desc.codec = m_guidCodec;
    result = server->StartSession(desc, 0);
    if (!Failed(result))
        TraceLog("Voice: the server runs with %s\n", CodecName(m_guidCodec));
    return result;
}

uint32_t CDPNetVoice::StartClient(const std::shared_ptr<platform::net::PeerSession>& peer, int32_t asynchronous)
{
    const CRefCountedPtr<CVoiceClient> client = CRefCountedPtr<CVoiceClient>::Adopted(new CVoiceClient());
    const uint32_t initialised = client->Initialize(peer, m_clientHandler, this);
    if (Failed(initialised))
        return initialised;
    {
        // The client is published before Connect, because OnConnectResult reads m_pClient and may
        // run on the voice thread while Connect is still at work.
        const std::lock_guard hold(m_lock);
        m_pClient = client.Get();
    }
    SVoiceDevices devices = CurrentDevices();
    // Fills in the sound device's mixer and the microphone of the settings where the set names
    // none, in this local copy only; the shared devices stay as they were.
    devices.mixer = PlaybackMixer(devices);
    devices.capture = MicrophoneMaker(devices);
    SVoiceSoundConfig sound;
    SVoiceClientConfig config;
    m_guidCodec = voicecodec::DPVCTGUID_SC03;
    // The result may come before Connect returns (on the voice thread): the connect is pending from here on.
    SetPendingConnect(this);
    // Must come before Connect: set afterwards, it could overwrite the connected or disconnected
    // state that the voice thread has already stored.
    m_nState = StateConnecting;
    const uint32_t result = client->Connect(devices, sound, config, asynchronous != 0 ? 0 : DVFLAGS_SYNC);
    // The connect was settled within the call, so the pending slot is released and the state
    // follows from the result. With DV_PENDING both are left to OnVoiceMessage.
    if (result != DV_PENDING)
    {
        ForgetPendingConnect(this);
        m_nState = Failed(result) ? StateDisconnected : StateConnected;
    }
    if (asynchronous != 0 && result == DV_PENDING)
        return DV_OK;
    return result;
}

// Ignores its context and finds the object through the pending connect, so a result that arrives
// after Disconnect has forgotten the connect changes nothing.
int32_t CDPNetVoice::OnVoiceMessage(void* /*context*/, uint32_t message, void* data)
{
    if (message != DVMSGID_CONNECTRESULT || data == nullptr)
        return 0;
    const uint32_t result = static_cast<const SVoiceConnectResult*>(data)->result;
    CRefCountedPtr<CDPNetVoice> pending;
    {
        // The lock covers only the taking. OnConnectResult takes m_lock and runs after this lock
        // is released, so the two are not held together here.
        const std::lock_guard hold(s_pendingLock);
        pending = std::move(s_pending);
    }
    // A failed connect ends in state 3 too: the connect is over either way.
    if (pending.Get() != nullptr)
    {
        // A failed `result` was already reported inside OnConnectResult; comparing the two keeps
        // it from being reported a second time.
        const uint32_t answer = pending.Get()->OnConnectResult(result);
        if (Failed(answer) && answer != result)
            ReportVoiceError(__LINE__, answer);
    }
    return 0;
}

uint32_t CDPNetVoice::OnConnectResult(uint32_t result)
{
    if (Failed(result))
        ReportVoiceError(__LINE__, result);
    const std::lock_guard hold(m_lock);
    CVoiceClient* client = m_pClient.Get();
    // The client can be gone when Disconnect ran in the meantime; the state then becomes
    // disconnected although `result` itself may be DV_OK.
    if (result != DV_OK || client == nullptr)
    {
        m_nState = StateDisconnected;
        return result;
    }
    m_nState = StateConnected;
    // Starts with an empty target list at the client and an empty set of its own, so the two agree
    // until the first UpdateTargets.
    client->SetTransmitTargets(nullptr, 0, 0);
    m_pTargets.Adopt(new CVoiceTargets());
    uint32_t size = 0;
    // The call without a buffer only asks for the size; DVERR_BUFFERTOOSMALL is its expected
    // answer and leads to the real call with the structure's own size.
    uint32_t answer = client->GetSoundDeviceConfig(nullptr, &size);
    SVoiceSoundConfig config;
    if (answer == DVERR_BUFFERTOOSMALL)
    {
        size = config.size;
        answer = client->GetSoundDeviceConfig(&config, &size);
    }
    if (Failed(answer) && answer != DVERR_BUFFERTOOSMALL)
    {
        ReportVoiceError(__LINE__, answer);
        return answer;
    }
    // Keeps the half-duplex bit alone; 0 means the device records and plays at the same time.
    m_dwDeviceMode = config.flags & DVSOUNDCONFIG_HALFDUPLEX;
    TraceLog("Voice: connected with %s\n", CodecName(client->GetCodec()));
    return DV_OK;
}

// ---- What the session calls. ----

void CDPNetVoice::Receive(uint32_t sender, bool player, const uint8_t* data, size_t size)
{
    CVoiceClient* client = m_pClient.Get();
    // A sender who is not a player never reaches the server or the client's normal path; the
    // client is only told to drop it.
    if (!player)
    {
        if (client != nullptr)
            client->DropFromStranger(sender);
        return;
    }
    voicewire::EKind kind{};
    CVoiceServer* server = m_pServer.Get();
    // The kind is compared only after ReadKind succeeded, so a message too broken to read goes on
    // to the client instead of being taken for a request.
    if (server != nullptr && voicewire::ReadKind(data, size, kind) && kind == voicewire::EKind::ConnectRequest)
    {
        server->Receive(sender, data, size, VoiceNowMs(CurrentDevices()));
        return;
    }
    // Everything else is the client's to judge (a request that reaches a peer without a server among it).
    if (client != nullptr)
        client->Receive(sender, data, size);
}

void CDPNetVoice::Step()
{
    CVoiceClient* client = m_pClient.Get();
    if (client == nullptr)
        return;
    // Both volumes are multiplied before the shift: 128 and 200 give 25600 >> 8 = 100. The clamp
    // keeps the result a valid index of the table, since 256 and 256 would give 256.
    const int32_t level =
        std::clamp(GetSoundVolume(VolumeKind::General) * GetSoundVolume(VolumeKind::Dialogs) >> 8, 0, 255);
    client->SetPlaybackVolume(SoundVolumeTable[level]);
    // A client with its own thread does its work there; stepping it here too would run that work
    // twice.
    if (!client->OwnsThread())
        client->Step();
}

// `edit` runs with m_lock held, so it must not call Disconnect, GetTargets or UpdateTargets of
// this object, which take the same mutex. It changes only the local set; Apply then hands the
// whole set to the client and gives the answer.
uint32_t CDPNetVoice::UpdateTargets(const std::function<void(CVoiceTargets&)>& edit)
{
    const std::lock_guard hold(m_lock);
    CVoiceClient* client = m_pClient.Get();
    CVoiceTargets* targets = m_pTargets.Get();
    if (m_nState != StateConnected || client == nullptr || targets == nullptr)
        return DVERR_NOTCONNECTED;
    edit(*targets);
    return targets->Apply(*client);
}

// Copies the ids under the lock, so the caller's list stays valid when the voice thread or
// Disconnect replaces the set.
std::vector<uint32_t> CDPNetVoice::GetTargets() const
{
    const std::lock_guard hold(m_lock);
    std::vector<uint32_t> ids;
    if (const CVoiceTargets* targets = m_pTargets.Get())
        for (uint32_t i = 0; i < targets->GetCount(); ++i)
            ids.push_back(targets->Get(i));
    return ids;
}

// ---- The file microphone's recording. ----

bool LoadVoiceCaptureFile(const char* name)
{
    CSWDFile file;
    // The tests run in this order because open needs a name and the length needs an open file. An
    // empty file is refused here, before a buffer is made.
    if (name == nullptr || file.open(name, CStream::ModeRead) == 0 || file.GetLength() <= 0)
    {
        TraceLog("Voice: %s cannot be read\n", name != nullptr ? name : "");
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
    file.read(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Asked before Close, so that it tells how the read went.
    const bool read = file.IsGood();
    file.Close();
    SWaveImage wave;
    const char* why = "cannot be read";
    // When the read failed the parser is not called and `why` keeps its default; otherwise the
    // parser may put its own reason there.
    if (!read || !ParseRiffWave(bytes.data(), bytes.size(), false, wave, &why))
    {
        TraceLog("Voice: %s: %s\n", name, why);
        return false;
    }
    // Mixed down to mono, then resampled linearly to 16 kHz.
    const size_t frames = wave.samples.size() / std::max<uint16_t>(wave.channels, 1);
    // Each frame becomes the average of its channels: 1000 and -500 give 250. The sum is held in
    // 32 bits so that adding channels does not overflow 16.
    std::vector<int32_t> mono(frames);
    for (size_t i = 0; i < frames; ++i)
    {
        int32_t sum = 0;
        for (uint16_t c = 0; c < wave.channels; ++c)
            sum += wave.samples[i * wave.channels + c];
        mono[i] = sum / std::max<int32_t>(wave.channels, 1);
    }
    // The duration stays the same: 8000 frames at 8000 Hz become 16000 samples. The product is
    // formed in 64 bits, since long recordings would overflow 32.
    const auto length = static_cast<size_t>(static_cast<uint64_t>(frames) * voicecodec::SampleRate / wave.rate);
    std::vector<int16_t> samples(length);
    for (size_t i = 0; i < length && frames > 0; ++i)
    {
        // The source position in 16.16 fixed point. From 8000 Hz, sample 3 lies at 98304, which is
        // frame 1 with fraction 32768, halfway to frame 2; neighbours of 100 and 300 then give
        // 200.
        const uint64_t at = static_cast<uint64_t>(i) * wave.rate * 65536u / voicecodec::SampleRate;
        const size_t index = static_cast<size_t>(at >> 16);
        const auto fraction = static_cast<int32_t>(at & 0xFFFF);
        // Both neighbours are held to the last frame, so the end of the recording repeats it
        // instead of reading past the vector.
        const int32_t a = mono[std::min(index, frames - 1)];
        const int32_t b = mono[std::min(index + 1, frames - 1)];
        samples[i] = static_cast<int16_t>(a + static_cast<int32_t>((static_cast<int64_t>(b - a) * fraction) >> 16));
    }
    TraceLog("Voice: the file microphone plays %s (%u samples at 16 kHz)\n", name, static_cast<uint32_t>(length));
    platform::SetFileCaptureSamples(std::move(samples));
    return true;
}
