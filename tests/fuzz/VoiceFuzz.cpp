// Voice messages of arbitrary bytes from the session's players and a stranger into a voice client that connects:
// the server's answer with the codec, then frames the client checks, files, decodes and plays into a mixer. Byte 0:
// bit 0 the client is answered well first (so frames reach the speakers whatever the input's own answer is). Then
// records of a pick byte (low 2 bits: the host, another player, this machine's player, a stranger; bit 2: the client
// steps and the mixer plays 10 ms after the message; bit 3: 7 ms pass before it), a length of two bytes (little-endian,
// at most 1400) and that many bytes.
#include "core/Network/CVoiceClient.h"
#include "core/Network/VoiceCodecs.h"
#include "core/Network/VoiceWire.h"
#include "platform/audio/SoundMixer.h"
#include "platform/audio/VoiceCapture.h"
#include "tests/fuzz/FuzzByteReader.h"
#include "tests/support/FakePeerSession.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using platform::net::PlayerId;

constexpr PlayerId VfHost = 0x11;
constexpr PlayerId VfOther = 0x33;
constexpr PlayerId VfLocal = 0x22;
constexpr size_t VfLongest = 1400;

int32_t IgnoreVoiceMessage(void*, uint32_t, void*)
{
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzzsupport::CByteReader input(data, size);
    const uint8_t mode = input.Byte();
    auto peer = std::make_shared<testsupport::FakePeerSession>();
    peer->SetPlayers(VfLocal, VfHost, {{VfHost, u"Host", 0}, {VfLocal, u"Local", 0}, {VfOther, u"Other", 0}});
    const auto mixer = std::make_shared<platform::SoundMixer>();
    auto now = std::make_shared<uint64_t>(1000);
    SVoiceDevices devices;
    devices.mixer = mixer;
    devices.capture = []
    {
        return std::make_unique<platform::NullVoiceCapture>();
    };
    devices.ownThread = false;
    devices.clock = [now]
    {
        return *now;
    };
    CVoiceClient* client = new CVoiceClient();
    client->Initialize(peer, &IgnoreVoiceMessage, nullptr);
    client->Connect(devices, SVoiceSoundConfig(), SVoiceClientConfig(), 0);
    client->Step();
    if ((mode & 1) != 0)
    {
        voicewire::SConnectResult answer;
        answer.codec = voicecodec::DPVCTGUID_GSM;
        const std::vector<uint8_t> bytes = voicewire::WriteConnectResult(answer);
        client->Receive(VfHost, bytes.data(), bytes.size());
        client->Step();
    }
    std::vector<int16_t> mixed(static_cast<size_t>(mixer->GetOutputRate() / 100) * 2);
    const auto play = [&]
    {
        client->Step();
        mixer->Mix(mixed.data(), static_cast<int32_t>(mixed.size() / 2));
        *now += 10;
    };
    while (!input.AtEnd())
    {
        const uint8_t pick = input.Byte();
        size_t length = input.Byte();
        length |= static_cast<size_t>(input.Byte()) << 8;
        std::vector<uint8_t> message;
        for (size_t i = 0; i < std::min(length, VfLongest) && !input.AtEnd(); ++i)
            message.push_back(input.Byte());
        if ((pick & 8) != 0)
            *now += 7;
        const PlayerId senders[] = {VfHost, VfOther, VfLocal};
        if ((pick & 3) == 3)
            client->DropFromStranger(0x4444);
        else
            client->Receive(senders[pick & 3], message.data(), message.size());
        if ((pick & 4) != 0)
            play();
    }
    for (int i = 0; i < 20; ++i)
        play();
    client->Disconnect(DVFLAGS_SYNC);
    client->Release();
    return 0;
}
