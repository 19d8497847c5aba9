#pragma once

// The set-up wizard with a level of the test's own selected, a fake peer session of three players (this machine is
// "Me"; it hosts or "Host" does), the races of a small parameter database and the set-up page of this machine's role.
#include "core/CMemoryStream.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/NetFileTransfer.h"
#include "core/Network2/services/NetSession.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"
#include "objects/CParamDatabase.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/objects/ParTestSupport.h"
#include "tests/state/LevelFilesFixture.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/FakeSessionPackets.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace startfixture
{

using levelfiles::TestGuid;
using platform::net::PlayerId;

constexpr PlayerId IdHost = 0x11;
constexpr PlayerId IdMe = 0x22;
constexpr PlayerId IdOther = 0x33;

// Three playable races (1, 2, 4) and an unplayable one (3).
inline constexpr const char* ThreeRaces = "category race 1 type 10\nrecord \"A\" size 2 @0 \"A\" 1\n"
                                          "category race 2 type 10\nrecord \"B\" size 2 @0 \"B\" 1\n"
                                          "category race 3 type 10\nrecord \"N\" size 2 @0 \"N\" 0\n"
                                          "category race 4 type 10\nrecord \"C\" size 2 @0 \"C\" 1\n";

// A game type whose event 9 (players choose races) answers racesFree.
inline std::string GameTypeText(int32_t racesFree)
{
    return "datasize 8\ncode\ns0: mov eax, 1\n    ret 4\ne9: mov eax, " + std::to_string(racesFree) +
           "\n    ret 4\nevent 9 e9\nstate 0 s0\n";
}

inline std::vector<uint8_t> ModuleBytes(const std::string& text)
{
    CCompiledScriptBody body;
    CStr problem;
    EXPECT_TRUE(CKasAssembler().Assemble(text, "test", body, &problem)) << problem.c_str();
    return memorybytes::Written([&body](CStream& stream) { body.WriteBody(stream); });
}

class StartFixture : public levelfiles::LevelFilesFixture
{
protected:
    StartFixture()
    {
        auto peer = std::make_shared<testsupport::FakePeerSession>();
        fake = peer.get();
        CDPNetBase::SetPeerFactory([peer] { return peer; });
        EXPECT_EQ(CDPNetBase::Init(), 1);
        CNetworkWizard::Reset();
        CParamDatabase::Instance().Empty();
    }
    ~StartFixture() override
    {
        if (CNetworkWizard::m_pGameTypeScript != nullptr)
            CScriptInstance::Destroy(CNetworkWizard::m_pGameTypeScript);
        CCompiledScript::Release(CNetworkWizard::m_pGameTypeModule);
        CNetworkWizard::UnregisterHandlers();
        CNetworkWizard::Reset();
        page = nullptr;
        CDPNetBase::CloseSession();
        CDPNetBase::ClearHooks();
        CDPNetBase::SetPeerFactory({});
        netfile::ForgetAllExpectedFiles();
        CParamDatabase::Instance().Empty();
    }

    // A level "Levels\NAME.mis" (n) with the start points of the mask (their fixed races in `races`, four bits a
    // start point, start point 0 lowest) as the one level of the table, selected.
    void SelectLevel(const char* name, uint32_t n, uint32_t starts, uint64_t races = 0)
    {
        CLevelInfo info;
        for (int32_t e = 0; e < CLevelInfo::MaxPlayers; ++e)
        {
            if ((starts & (1u << e)) == 0)
                continue;
            const auto race = static_cast<int32_t>((races >> (4 * e)) & 0xF);
            info.m_aPlayers[e].dwFlags = CLevelInfo::PlayerStartSet | race << 4;
            info.m_aPlayers[e].x = static_cast<uint8_t>(8 + 4 * e);
            info.m_aPlayers[e].y = static_cast<uint8_t>(8 + 4 * e);
        }
        AddLevel(name, n, 64, 64, &info);
        CNetworkWizard::SLevelRecord level;
        level.guid = TestGuid(n);
        level.strName = CStr(name).ToWStr();
        CNetworkWizard::m_aLevels = {level};
        CNetworkWizard::m_nLevel = 0;
    }

    // The game type of the answer as the wizard's script.
    void UseGameType(int32_t racesFree)
    {
        const std::string name = "Scripts\\GameTypes\\T" + std::to_string(racesFree) + ".kco";
        AddEntry(name.c_str(), TestGuid(500 + static_cast<uint32_t>(racesFree)), 10,
                 ModuleBytes(GameTypeText(racesFree)));
        m_gameType = name;
    }
    // Mounts the files; the game type's module and instance are made now.
    void MountAll()
    {
        Mount();
        if (m_gameType.empty())
            return;
        CNetworkWizard::m_pGameTypeModule = CCompiledScript::GetByFileName(m_gameType.c_str());
        ASSERT_NE(CNetworkWizard::m_pGameTypeModule, nullptr);
        CNetworkWizard::m_pGameTypeScript = CScriptInstance::Create(CNetworkWizard::m_pGameTypeModule, nullptr);
    }

    void Start(bool hosting)
    {
        if (hosting)
            fake->Host({}, u"Me", 0);
        testsupport::AnnounceThreePlayers(*fake, {IdHost, u"Host"}, {IdMe, u"Me"}, {IdOther, u"Other"}, hosting);
    }

    static int32_t Player(PlayerId id) { return CDPNetBase::FindSlot(id); }
    static CNetworkWizard::SSlot& Slot(int32_t b) { return CNetworkWizard::m_aSlots[static_cast<size_t>(b)]; }
    static void Seat(int32_t b, PlayerId id, int32_t race = 0)
    {
        Slot(b).nType = wizardmsg::SlotHuman;
        Slot(b).nPlayer = Player(id);
        Slot(b).nRace = race;
    }
    static void SeatComputer(int32_t b, int32_t line, int32_t race = 0)
    {
        Slot(b).nType = wizardmsg::SlotComputer;
        Slot(b).nPlayer = line;
        Slot(b).nRace = race;
    }

    // The page of this machine's role from the program's templates, as the wizard's dialog; its slot controls are
    // bound to the slots unless bindSlots is false.
    void OpenPage(bool host, bool bindSlots = true)
    {
        page = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        ASSERT_EQ(page->CreateFromTemplate(host ? "DIALOGFF06" : "DIALOGFF07", nullptr), 1);
        CNetworkWizard::m_pDialog = page;
        if (bindSlots)
            CNetworkWizard::BindSlotControls();
    }

    // The set-up messages of a subtype sent from the given send on: (to, bytes).
    std::vector<std::pair<PlayerId, std::vector<uint8_t>>> Sent(uint32_t subtype, size_t from = 0) const
    {
        std::vector<std::pair<PlayerId, std::vector<uint8_t>>> out;
        const auto& sends = fake->Sends();
        for (size_t i = from; i < sends.size(); ++i)
        {
            const std::vector<uint8_t>& data = sends[i].data;
            if (data.size() >= 4 && data[0] == wizardmsg::PacketType && data[1] == 0 &&
                (static_cast<uint32_t>(data[2]) | static_cast<uint32_t>(data[3]) << 8) == subtype)
                out.emplace_back(sends[i].to, data);
        }
        return out;
    }
    size_t SendCount() const { return fake->Sends().size(); }

    testsupport::FakePeerSession* fake = nullptr;
    testsupport::UiHarness harness;
    CRefCountedPtr<CIfDialog> page;
    std::string m_gameType;
};

} // namespace startfixture
