/*
 * Runs the static set-up wizard and network layer against a fake peer that logs what is sent and
 * takes events by hand. Session gives the peer its players and queues their creation, and
 * receiving the packets turns them into player numbers, which Player then looks up. OpenPage
 * builds the controls and binds them to the wizard's slot records. Messages come back through
 * Sent, counted from the last mark, and files through FilesSent. Nearly all of this state is
 * static, so SetUp and TearDown must leave none of it to the next test.
 */
#pragma once

// The set-up wizard on a fake peer session of up to four players (the host first), a file system and parameter
// database of the test's own, and a set-up page made headless on the desktop with the rows' controls.
#include "core/CEntryHeader.h"
#include "core/CMemoryStream.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/NetFileTransfer.h"
#include "core/Network2/services/NetSession.h"
#include "core/Translation.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/objects/ParTestSupport.h"
#include "tests/support/DataFolderFiles.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace wizardtest
{

inline constexpr uint32_t Shown = 0x10000000;
inline constexpr uint32_t Pixels = 0x80000000;

// The session ids of the host and three clients, and their names.
inline constexpr std::array<uint32_t, 4> Ids = {0x101, 0x202, 0x303, 0x404};
// In the same order as Ids, since Session uses one index for both.
inline constexpr std::array<const char16_t*, 4> Names = {u"Host", u"Anna", u"Bert", u"Cleo"};

// Copies by length, so a zero character inside the text would not cut it short.
inline std::u16string Text(const CWStr& text)
{
    return {text.c_str(), static_cast<size_t>(text.GetLength())};
}

// The first byte is fixed and the second is n, so different numbers give different ids and even
// Guid(0) is not all zeros.
inline CGuid Guid(uint8_t n)
{
    uint8_t bytes[16] = {0x77, n};
    return CGuid::FromBytes(bytes);
}

// A game type whose events 9 and 12 answer the values given (players choose races, computer players allowed).
inline std::string GameTypeText(int32_t racesFree, int32_t computers)
{
    // Each label loads its answer into eax and returns, and the last lines tie the labels to the
    // events and to state 0. With the arguments 1 and 0, event 9 answers 1 and event 12 answers 0.
    return "datasize 8\ncode\n"
           "s0: mov eax, 1\n    ret 4\n"
           "e9: mov eax, " +
           std::to_string(racesFree) +
           "\n    ret 4\n"
           "e12: mov eax, " +
           std::to_string(computers) +
           "\n    ret 4\n"
           "event 9 e9\nevent 12 e12\nstate 0 s0\n";
}

// The data folder and file system that AddScript writes to come from the base class, so its SetUp
// runs first and its TearDown last.
class WizardFixture : public partest::DatabaseFixture
{
protected:
    void SetUp() override
    {
        partest::DatabaseFixture::SetUp();
        // The script classes are registered once for the whole program, so later tests find them
        // in place and skip this.
        if (GetScriptClassCount() == 0)
            RegisterScriptClasses();
        for (testsupport::StyleSetBuilder* look : {&m_dialogLook, &m_textLook, &m_buttonLook, &m_checkLook})
            look->State(0);
        m_dialogLook.Install(0);
        m_textLook.Install(2);
        m_buttonLook.Install(3);
        m_checkLook.Install(4);
        CNetworkWizard::Reset();
        peer = std::make_shared<testsupport::FakePeerSession>();
        // The function keeps its own share of the peer and hands out the same one each time. A
        // test can close the session and call Init again while peer stays valid. The factory has
        // to be set before Init.
        CDPNetBase::SetPeerFactory([shared = peer] { return shared; });
        ASSERT_EQ(CDPNetBase::Init(), 1);
        // The function captures nothing, so it cannot reach the fixture and records into a static
        // list instead. The 1 reports every file as sent.
        CNetworkWizard::SetFileSender(
            [](int32_t player, const char* name)
            {
                FilesSent().emplace_back(player, name);
                return 1;
            });
        // The list is static and still holds the files of the test before.
        FilesSent().clear();
    }
    void TearDown() override
    {
        // The instance goes before the module it was created from. Both may already be null, when
        // the test used no game type or the wizard let go of them itself.
        if (CNetworkWizard::m_pGameTypeScript != nullptr)
            CScriptInstance::Destroy(CNetworkWizard::m_pGameTypeScript);
        if (CNetworkWizard::m_pGameTypeModule != nullptr)
            CCompiledScript::Release(CNetworkWizard::m_pGameTypeModule);
        CNetworkWizard::Reset();
        dialog = nullptr;
        CDPNetBase::CloseSession();
        // An empty factory gives up the share of the peer that the earlier one held.
        CDPNetBase::SetPeerFactory({});
        CDPNetBase::ClearHooks();
        netfile::ForgetAllExpectedFiles();
        CNetworkWizard::SetFileSender(nullptr);
        ResetTranslations();
        partest::DatabaseFixture::TearDown();
    }

    static std::vector<std::pair<int32_t, std::string>>& FilesSent()
    {
        // Created at the first call and shared by all tests, hence the clearing in SetUp.
        static std::vector<std::pair<int32_t, std::string>> sent;
        return sent;
    }

    // A session of the first `count` players in which this computer is player `local` (0 hosts).
    void Session(size_t local, size_t count)
    {
        using namespace platform::net;
        std::vector<PeerInfo> players;
        // The first player is the host and the one at local is this computer. Session(1, 3) marks
        // Host as host, Anna as local and Bert as neither. With local 0 the first player gets both
        // flags.
        for (size_t i = 0; i < count; ++i)
            players.push_back({Ids[i], Names[i], (i == 0 ? DPNPLAYER_HOST : 0u) | (i == local ? DPNPLAYER_LOCAL : 0u)});
        peer->SetPlayers(Ids[local], Ids[0], players);
        CDPNetBase::SetSessionFlags(local == 0 ? CNetSession::SESSION_HOSTING : CNetSession::SESSION_CONNECTED);
        for (size_t i = 0; i < count; ++i)
            Create(Ids[i]);
        // The creations are only queued until now. Player gives usable numbers from here on.
        CDPNetBase::ReceivePackets();
        // Whatever the wizard sent while the players were being created is left out, so a test
        // need not mark again straight after Session.
        MarkSends();
    }
    // Only queues the event. The caller has to receive the packets, which lets Session queue
    // several players first.
    void Create(uint32_t id)
    {
        platform::net::SessionEvent event;
        event.id = platform::net::MessageId::CreatePlayer;
        event.player = id;
        peer->Inject(event);
    }
    // Unlike Create, this also receives the packets, so the departure has been handled when it
    // returns.
    void Destroy(uint32_t id)
    {
        platform::net::SessionEvent event;
        event.id = platform::net::MessageId::DestroyPlayer;
        event.player = id;
        peer->Inject(event);
        CDPNetBase::ReceivePackets();
    }
    // Turns a place in Ids into the session's player number. Use the result for masks and tables,
    // not the index itself.
    static int32_t Player(size_t index) { return CDPNetBase::FindSlot(Ids[index]); }

    // The host's page (slot-type combos) or a client's (name texts), its rows bound to the slot records.
    void OpenPage(bool host)
    {
        // The pointer takes over the reference the new page starts with and does not add another.
        dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        // A failed assertion leaves only this function. The calling test goes on, so tests check
        // the controls they need for null.
        ASSERT_EQ(dialog->Create(Shown | Pixels, {0, 0, 640, 480}, GetStyleSet(0)), 1);
        for (int32_t b = 0; b < CNetworkWizard::MaxSlots; ++b)
        {
            // Rows are 20 apart: row 3 starts at 70.
            const int32_t top = 10 + 20 * b;
            // Both kinds of control get the same id. Only their class tells a host's page from a
            // client's, and BindRows relies on that.
            if (host)
                dialog->CreateDialogControl(CIfDialog::FactoryComboBox, {10, top, 150, top + 100},
                                            Shown | Pixels | CIfComboBox::DropDownListStyle, 0,
                                            CNetworkWizard::IdSlotType + b, 0, CWStr());
            else
                dialog->CreateDialogControl(CIfDialog::FactoryEdit, {10, top, 150, top + 16}, Shown | Pixels, 0,
                                            CNetworkWizard::IdSlotType + b, 0, CWStr());
            dialog->CreateDialogControl(CIfDialog::FactoryComboBox, {160, top, 300, top + 100},
                                        Shown | Pixels | CIfComboBox::DropDownListStyle, 0,
                                        CNetworkWizard::IdSlotRace + b, 0, CWStr());
            dialog->CreateDialogControl(CIfDialog::FactoryButton, {310, top, 326, top + 16}, Shown | Pixels | 3, 0,
                                        CNetworkWizard::IdSlotReady + b, 0, CWStr());
            dialog->CreateDialogControl(CIfDialog::FactoryStatic, {330, top, 400, top + 16}, Shown | Pixels, 0,
                                        CNetworkWizard::IdSlotLatency + b, 0, CWStr());
        }
        dialog->CreateDialogControl(CIfDialog::FactoryListBox, {10, 200, 210, 200 + m_chatHeight}, Shown | Pixels, 0,
                                    CNetworkWizard::IdMessageList, 0, CWStr());
        dialog->CreateDialogControl(CIfDialog::FactoryStatic, {160, 0, 300, 10}, Shown | Pixels, 0,
                                    CNetworkWizard::IdRaceLabel, 0, CWStr());
        // Only a client's page has this box. On a host's page looking it up finds nothing.
        if (!host)
            dialog->CreateDialogControl(CIfDialog::FactoryButton, {400, 400, 416, 416}, Shown | Pixels | 3, 0,
                                        CNetworkWizard::IdReadyBox, 0, CWStr());
        BindRows();
    }

    // The page authored in the program's resources, its rows bound as the page's start binds them.
    void OpenAuthoredPage(const char* name)
    {
        dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        ASSERT_EQ(dialog->CreateFromTemplate(name, nullptr), 1);
        BindRows();
    }
    // Has to run after the controls exist. A control that is missing or of another class leaves a
    // null pointer in the slot record.
    void BindRows()
    {
        for (int32_t b = 0; b < CNetworkWizard::MaxSlots; ++b)
        {
            CNetworkWizard::SSlot& slot = CNetworkWizard::m_aSlots[static_cast<size_t>(b)];
            CIfControl* type = dialog->GetControl(CNetworkWizard::IdSlotType + b);
            // One control is tried as both classes, so at most one of the two pointers is set: the
            // combo on a host's page, the edit on a client's.
            slot.pTypeCombo = dynamic_cast<CIfComboBox*>(type);
            slot.pNameEdit = dynamic_cast<CIfEdit*>(type);
            slot.pRaceCombo = dynamic_cast<CIfComboBox*>(dialog->GetControl(CNetworkWizard::IdSlotRace + b));
            slot.pReadyCheck = dynamic_cast<CIfButton*>(dialog->GetControl(CNetworkWizard::IdSlotReady + b));
        }
        // Comes last, so the wizard gets the page only when all rows are bound.
        CNetworkWizard::m_pDialog = dialog;
    }

    CIfComboBox* Combo(int32_t id) const { return dynamic_cast<CIfComboBox*>(dialog->GetControl(id)); }
    // A control that does not exist counts as not shown. Only the control's own hidden flag is
    // looked at, not that of the page.
    bool Shows(int32_t id) const
    {
        const CIfControl* control = dialog->GetControl(id);
        return control != nullptr && (control->GetFlags() & CIfControl::HiddenFlag) == 0;
    }
    std::u16string ControlText(int32_t id) const
    {
        CWStr text;
        dialog->GetItemText(id, text);
        return Text(text);
    }
    static std::vector<std::u16string> Lines(const CIfListBox* list)
    {
        std::vector<std::u16string> lines;
        // A null list gives no lines, so callers can pass on a failed lookup.
        for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i)
        {
            CWStr text;
            list->GetText(i, &text);
            lines.push_back(Text(text));
        }
        return lines;
    }
    std::vector<std::u16string> ComboLines(int32_t id) const
    {
        const CIfComboBox* combo = Combo(id);
        return Lines(combo != nullptr ? combo->GetList() : nullptr);
    }

    // A compiled script file under a virtual name, with a file id and a title.
    void AddScript(const std::string& name, const std::string& text, const CGuid& id, const char* title = nullptr)
    {
        CCompiledScriptBody body;
        CStr problem;
        // The assembler's message is added to the failure, since a mistake in the script text
        // would otherwise be hard to find.
        ASSERT_TRUE(CKasAssembler().Assemble(text, "test", body, &problem)) << problem.c_str();
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            // The stream allocates the block and updates the size through these addresses. It ends
            // with this scope, before either is used.
            CMemoryStream stream(&block, &size, CStream::ModeWrite);
            const auto bytes = id.ToBytes();
            // The header with the file's id goes in front of the body. The id is what the wizard's
            // file tables refer to.
            WriteEntryHeader(stream, bytes.data(), title, 0, 0);
            body.WriteBody(stream);
        }
        // The vector takes a copy of the bytes, so the block can be deleted right after.
        testsupport::AddDataFile(m_dir, m_fs, name, std::vector<unsigned char>(block, block + size));
        delete[] block;
    }
    // Makes a game type of those answers the wizard's.
    void UseGameType(int32_t racesFree, int32_t computers)
    {
        // Name and id both depend on the answers, so the four combinations of 0 and 1 are separate
        // files. The answers 1 and 1 give T11.kco and the id Guid(0x43).
        const std::string name =
            "Scripts\\GameTypes\\T" + std::to_string(racesFree) + std::to_string(computers) + ".kco";
        AddScript(name, GameTypeText(racesFree, computers),
                  Guid(static_cast<uint8_t>(0x40 + racesFree * 2 + computers)));
        // A second call in one test replaces the first game type, again releasing the instance
        // before its module.
        if (CNetworkWizard::m_pGameTypeScript != nullptr)
            CScriptInstance::Destroy(CNetworkWizard::m_pGameTypeScript);
        if (CNetworkWizard::m_pGameTypeModule != nullptr)
            CCompiledScript::Release(CNetworkWizard::m_pGameTypeModule);
        CNetworkWizard::m_pGameTypeModule = CCompiledScript::GetByFileName(name.c_str());
        ASSERT_NE(CNetworkWizard::m_pGameTypeModule, nullptr);
        CNetworkWizard::m_pGameTypeScript = CScriptInstance::Create(CNetworkWizard::m_pGameTypeModule, nullptr);
        ASSERT_NE(CNetworkWizard::m_pGameTypeScript, nullptr);
    }

    // Sends before this are left out of Sent.
    void MarkSends() { m_mark = peer->Sends().size(); }
    // The set-up messages of a subtype sent since the mark, with whom they went to.
    std::vector<testsupport::FakePeerSession::SSend> Sent(uint32_t subtype) const
    {
        std::vector<testsupport::FakePeerSession::SSend> found;
        // The mark is a position in the peer's log, which holds the sends in order, so everything
        // from there on is newer.
        for (size_t i = m_mark; i < peer->Sends().size(); ++i)
        {
            const auto& send = peer->Sends()[i];
            // A set-up message starts with 16 and 0, followed by its subtype in one byte. The
            // length is tested first, so shorter sends are passed over without reading beyond
            // their end.
            if (send.data.size() >= 4 && send.data[0] == 16 && send.data[1] == 0 && send.data[2] == subtype)
                found.push_back(send);
        }
        return found;
    }

    // Builds the expected message with the program's own writer, so a test compares all fields at
    // once. The order is slot, race, kind, value.
    static std::vector<uint8_t> SlotState(uint8_t slot, uint8_t race, uint32_t kind, uint32_t value)
    {
        return wizardmsg::WriteSlotState({slot, race, kind, value});
    }

    // The same object the network layer uses. It can still be asked for its sends after the
    // session is closed.
    std::shared_ptr<testsupport::FakePeerSession> peer;
    testsupport::UiHarness harness;
    testsupport::StyleSetBuilder m_dialogLook;
    testsupport::StyleSetBuilder m_textLook;
    testsupport::StyleSetBuilder m_buttonLook;
    testsupport::StyleSetBuilder m_checkLook;
    // The fixture's own reference. It keeps the page alive when the wizard drops its pointer
    // during a test.
    CRefCountedPtr<CIfDialog> dialog;
    size_t m_mark = 0;
    // The height of the chat list OpenPage makes.
    int32_t m_chatHeight = 100;
};

} // namespace wizardtest
