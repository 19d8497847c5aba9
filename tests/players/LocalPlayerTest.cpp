// The human player's controller: construction, binding to a side, the per-tick step, the selection lists and the
// saved record.
#include "players/CLocalPlayer.h"

#include "app/state/GameFlowValues.h"
#include "app/state/ShellHooks.h"
#include "core/CMemoryStream.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "objects/CActive.h"
#include "objects/CBuilding.h"
#include "objects/CClassRegistry.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "players/CTargetTable.h"
#include "platform/Environment.h"
#include "tests/players/ArchiveRoundTrip.h"
#include "tests/state/GameFixture.h"
#include "tests/support/TraceLogCapture.h"
#include "tools/partext/ParText.h"
#include "ui/services/CInterfaceService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace localplayertest
{
namespace
{

using playertests::LoadThrough;
using playertests::SaveThrough;

// The two ids let the selection tell a unit from a building, which it treats differently when
// objects join. The unit id is also the key under which the record tests register Piece.
constexpr uint32_t kUnitClass = 0x7F300111;
constexpr uint32_t kBuildingClass = 0x7F010111;

// An active object with a chosen class id that records what the selection tells it.
class Piece : public CActive
{
public:
    Piece() = default;
    explicit Piece(uint32_t classId) : m_classId(classId) {}
    uint32_t GetClassId() const override { return m_classId; }
    // Calls the CRefObject part directly and so skips whatever CActive would read. The class id
    // follows it, in the same order as Save writes it; changing one without the other breaks the
    // round trips.
    int Load(CStream& stream) override
    {
        const int result = CRefObject::Load(stream);
        stream.ReadUInt(m_classId);
        return result;
    }
    int Save(CStream& stream) override
    {
        const int result = CRefObject::Save(stream);
        stream.WriteUInt(m_classId);
        return result;
    }
    // Just stores what it is told, so a test can see in m_selected whether the controller informed
    // the object on joining and leaving.
    void SetSelected(int32_t selected, int32_t) override { m_selected = selected; }
    int32_t IsSelected() override { return m_selected; }
    void Live() { m_flags |= FlagLinked | FlagActive | FlagPlaced; }
    // Clears one of the three flags that Live sets. That is enough for the list walkers to treat
    // the object as dead, while its memory stays valid through the fixture's reference.
    void Die() { m_flags &= ~FlagLinked; }

    uint32_t m_classId = kUnitClass;
    int32_t m_selected = 0;
};

struct RecordingInterface : CInterfaceService
{
    void SetInterfaceButtonText(int32_t button, const CWStr& text) override
    {
        // Builds "button:text", so 120 written to button 0 is recorded as "0:120". The cast
        // narrows each character to one byte, which is enough for the digits tested here.
        std::string line = std::to_string(button) + ":";
        for (const char16_t* c = text.c_str(); *c != 0; ++c)
            line += static_cast<char>(*c);
        texts.push_back(line);
    }
    uint32_t GetInterfaceFlags() override { return flags; }
    std::vector<std::string> texts;
    uint32_t flags = 0;
};

struct RecordingShell : CShellHooks
{
    void PauseGame(int32_t pause) override { pauses.push_back(pause); }
    std::vector<int32_t> pauses;
};

// Counts the 16-tick validations.
class CountingController : public CLocalPlayer
{
public:
    // Does not call the base version, so a step's validation is counted but the selection lists
    // are not checked by it.
    void ValidateSelections() override { ++validations; }
    int32_t validations = 0;
};

class LocalPlayer : public GameFixture
{
protected:
    // The installers are declared after ui and shell, so they are built later and destroyed
    // earlier than the objects they point to. Two worlds are added because the tests use side's
    // player in world 0 and in world 1.
    LocalPlayer() : m_interface(&ui), m_shell(&shell)
    {
        AddWorlds(2);
        side = CreateGamePlayer(3, 3, 0, 16, 0, 0, nullptr);
        other = CreateGamePlayer(5, 5, 0, 16, 0, 0, nullptr);
    }
    ~LocalPlayer() override
    {
        // Gives back the creator's reference of each piece. A test must not release a piece from
        // NewPiece itself, or the count would drop once too often here.
        for (Piece* piece : m_pieces)
            piece->Release();
    }
    // Returns a live piece with a reference count of 1, held by the fixture. A list may therefore
    // drop the piece during a test and the pointer can still be examined.
    Piece* NewPiece(CPlayer* owner, uint32_t classId = kUnitClass)
    {
        auto* piece = new Piece(classId);
        piece->Live();
        piece->SetPlayer(owner);
        m_pieces.push_back(piece);
        return piece;
    }

    RecordingInterface ui;
    RecordingShell shell;
    TServiceInstall<CInterfaceService> m_interface;
    TServiceInstall<CShellHooks> m_shell;
    CGamePlayer* side = nullptr;
    CGamePlayer* other = nullptr;
    std::vector<Piece*> m_pieces;
};

TEST_F(LocalPlayer, NewControllerStartsWithNoCommandAndAnOldClickEffect)
{
    // The counter is set before construction because the controller takes its click tick from it:
    // 20000 gives 10000, a click effect 10000 ticks in the past. It is a global, so the test sets
    // it to 0 at the end.
    g_nAnimationCounter = 20000;
    CLocalPlayer controller;
    EXPECT_EQ(controller.m_nPendingCommand, 2);
    EXPECT_EQ(controller.m_nFormation, 2);
    EXPECT_EQ(controller.m_bFineRotation, 1u);
    EXPECT_EQ(controller.m_nButtonsCounter, 15);
    EXPECT_EQ(controller.m_nClickEffectTick, 10000);
    EXPECT_EQ(controller.m_nLastGroup, -1);
    EXPECT_EQ(controller.m_nPauseCountdown, -1);
    EXPECT_EQ(controller.m_placement.m_pieceKind, 1);
    EXPECT_EQ(controller.m_placement.m_objectType, -1);
    g_nAnimationCounter = 0;
}

TEST_F(LocalPlayer, ValidationRunsInTheFirstStepThenEverySixteenthAndWhenThePauseFires)
{
    CountingController controller;
    controller.SetPlayer(side->GetPlayer(0), 3);
    std::vector<int32_t> steps;
    // Validation falls in steps 1, 17 and 33, so 33 steps is the shortest run that shows the
    // interval of 16 twice.
    for (int32_t step = 1; step <= 33; ++step)
    {
        const int32_t before = controller.validations;
        controller.Step(0);
        if (controller.validations != before)
            steps.push_back(step);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{1, 17, 33}));

    // A countdown of 2 pauses the game in the third step, which also validates.
    controller.m_nPauseCountdown = 2;
    // The next steps are numbers 34 to 36 and the next regular validation would be step 49, so the
    // one extra validation must come from the pause. The countdown goes from 2 to 1, then to 0,
    // and fires in the third step, ending at -1.
    const int32_t before = controller.validations;
    controller.Step(0);
    controller.Step(0);
    EXPECT_TRUE(shell.pauses.empty());
    controller.Step(0);
    EXPECT_EQ(shell.pauses, (std::vector<int32_t>{1}));
    EXPECT_EQ(controller.validations, before + 1);
    EXPECT_EQ(controller.m_nPauseCountdown, -1);
    // At -1 the countdown is idle: 40 more steps cross the regular validations but send no second
    // pause.
    for (int32_t step = 0; step < 40; ++step)
        controller.Step(0);
    EXPECT_EQ(shell.pauses.size(), 1u);
    controller.SetPlayer(nullptr, -1);
}

TEST_F(LocalPlayer, PauseWaitsWhileTheInterfaceHidesItsPanels)
{
    CLocalPlayer controller;
    // With this interface flag set, a countdown at 0 still runs out to -1 in the step, but no
    // pause reaches the shell.
    ui.flags = 0x800000;
    controller.m_nPauseCountdown = 0;
    controller.Step(0);
    EXPECT_TRUE(shell.pauses.empty());
    EXPECT_EQ(controller.m_nPauseCountdown, -1);
}

TEST_F(LocalPlayer, MoneyFieldIsWrittenOnlyWhenTheWholeMoneyChanges)
{
    CLocalPlayer controller;
    CPlayer* player = side->GetPlayer(0);
    controller.SetPlayer(player, 3);
    player->m_money = 120.7f;
    // The 48 steps cover three rounds of 16, yet one text is expected: 120.7 is cut to 120, and
    // later rounds find the same whole number.
    for (int32_t step = 0; step < 48; ++step)
        controller.Step(0);
    EXPECT_EQ(ui.texts, (std::vector<std::string>{"0:120"}));
    // The amount differs but still cuts to 120, so the field is not written again. The change to 7
    // below does alter the whole number and gives "0:7".
    player->m_money = 120.2f;
    for (int32_t step = 0; step < 16; ++step)
        controller.Step(0);
    EXPECT_EQ(ui.texts.size(), 1u);
    player->m_money = 7.0f;
    for (int32_t step = 0; step < 16; ++step)
        controller.Step(0);
    EXPECT_EQ(ui.texts.back(), "0:7");
    controller.SetPlayer(nullptr, -1);
}

TEST_F(LocalPlayer, ASidesMoneyChangeReachesItsControllerAtOnce)
{
    CPlayer* player = side->GetPlayer(0);
    player->m_money = 55.0f;
    // No controller is bound to the player yet, so the change has nowhere to go and no text is
    // written.
    player->OnMoneyChanged();
    EXPECT_TRUE(ui.texts.empty());
    CLocalPlayer controller;
    controller.SetPlayer(player, 3);
    // Unlike the test above, no Step is called: the text comes straight from the notification.
    player->OnMoneyChanged();
    EXPECT_EQ(ui.texts, (std::vector<std::string>{"0:55"}));
    player->m_money = 12.5f;
    player->OnMoneyChanged();
    EXPECT_EQ(ui.texts.back(), "0:12");
    controller.SetPlayer(nullptr, -1);
    // After unbinding, the notification writes nothing more, so the count stays at the two texts
    // "0:55" and "0:12".
    player->OnMoneyChanged();
    EXPECT_EQ(ui.texts.size(), 2u);
}

TEST_F(LocalPlayer, RemovingTheBoundWorldUnbindsAndAddingItBindsTheSameSideAgain)
{
    CLocalPlayer controller;
    CW* world1 = CGame::GetWorld(1);
    controller.SetPlayer(side->GetPlayer(1), 3);
    ASSERT_EQ(controller.GetPlayer(), side->GetPlayer(1));
    EXPECT_EQ(side->GetPlayer(1)->GetLocalPlayer(), &controller);
    EXPECT_EQ(controller.m_nWorld, 1);

    controller.m_talk.SetSize(1);
    // Fills all values with 7 to show which part the removal clears. For world 1, index 4 keeps
    // its 7 while 5 and 9 become 0, so the cleared part starts at index 5 and leaves the values
    // before it alone.
    controller.m_anWorldValues.fill(7);
    // The link is cut on both sides, controller to player and player to controller, and the talk
    // list is emptied. The slot stays 3 although the player is gone.
    controller.WorldRemoved(world1, 0);
    EXPECT_EQ(controller.GetPlayer(), nullptr);
    EXPECT_EQ(side->GetPlayer(1)->GetLocalPlayer(), nullptr);
    EXPECT_EQ(controller.GetSlot(), 3);
    EXPECT_EQ(controller.m_talk.GetSize(), 0);
    EXPECT_EQ(controller.m_anWorldValues[4], 7);
    EXPECT_EQ(controller.m_anWorldValues[5], 0);
    EXPECT_EQ(controller.m_anWorldValues[9], 0);

    // No SetPlayer call is needed here: adding the world alone leads the controller back to side's
    // player of world 1.
    controller.WorldAdded(world1);
    EXPECT_EQ(controller.GetPlayer(), side->GetPlayer(1));
    EXPECT_EQ(controller.GetGamePlayer(), side);
    controller.SetPlayer(nullptr, -1);
}

TEST_F(LocalPlayer, AfterLoadDropsTheReferencesKeptOnlyForTheLoad)
{
    CLocalPlayer controller;
    Piece* piece = NewPiece(nullptr);
    // Six holders each take a reference, which with the fixture's own makes 7. AfterLoad drops
    // five of them and keeps the target, leaving 2. The count also covers the second screen
    // object, which is not checked by itself.
    for (CGeneric** holder : {&controller.m_apScreenObjects[0], &controller.m_apScreenObjects[2],
                              &controller.m_pDescriptionObject, &controller.m_pCursorObject,
                              &controller.m_pHoverObject, &controller.m_pTargetObject})
        AssignRef(*holder, piece);
    EXPECT_EQ(piece->GetRefCount(), 7);
    controller.AfterLoad();
    EXPECT_EQ(controller.m_apScreenObjects[0], nullptr);
    EXPECT_EQ(controller.m_pDescriptionObject, nullptr);
    EXPECT_EQ(controller.m_pCursorObject, nullptr);
    EXPECT_EQ(controller.m_pHoverObject, nullptr);
    EXPECT_EQ(controller.m_pTargetObject, piece);
    EXPECT_EQ(piece->GetRefCount(), 2);
}

TEST_F(LocalPlayer, WalkersDropDeadEntriesAsTheyMeetThem)
{
    CSelectionList* slot = nullptr;
    Piece* a = NewPiece(nullptr);
    Piece* b = NewPiece(nullptr);
    Piece* c = NewPiece(nullptr);
    Piece* d = NewPiece(nullptr);
    for (Piece* piece : {a, b, c, d})
        AppendObjectToList(slot, piece);
    // Two dead entries stand at positions 0 and 2, so the walk meets one at its very start and one
    // in the middle.
    a->Die();
    c->Die();
    std::vector<CGeneric*> seen;
    std::vector<int32_t> indices;
    int32_t index = -1;
    // The index starts at -1, before the first entry. Removing a moves b to index 0; removing c at
    // index 1 moves d there. The walk therefore reports 0 and 1 without skipping a live object.
    while (NextSelected(slot, index) != 0)
    {
        indices.push_back(index);
        seen.push_back((*slot)[index]);
    }
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(seen, (std::vector<CGeneric*>{b, d}));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetSize(), 2);
    // Back to the fixture's reference alone, so dropping an entry also gives up the reference the
    // list held.
    EXPECT_EQ(a->GetRefCount(), 1);

    b->Die();
    d->Die();
    // With no live entry left, the list itself is deleted and the pointer becomes null. Code that
    // holds the list must therefore read the slot again after a walk.
    FirstSelected(slot);
    EXPECT_EQ(slot, nullptr);
    // Appending to an empty slot creates the list anew. It does not look at whether the object
    // lives: a is dead here and still counts as one entry.
    AppendObjectToList(slot, a);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetSize(), 1);
    // The slot is a local pointer and no controller owns it, so the test frees the list.
    delete slot;
}

TEST_F(LocalPlayer, SelectionJoiningRules)
{
    CLocalPlayer controller;
    CPlayer* own = side->GetPlayer(0);
    controller.SetPlayer(own, 3);
    Piece* keep = NewPiece(own, kBuildingClass);
    Piece* unit = NewPiece(own);
    Piece* unit2 = NewPiece(own);
    Piece* foreign = NewPiece(other->GetPlayer(0));
    Piece* elsewhere = NewPiece(side->GetPlayer(1));

    controller.AddToSelection(keep);
    EXPECT_EQ(controller.GetFirstSelected(), keep);
    EXPECT_EQ(keep->m_selected, 1);
    // A unit joining a selected building replaces it, and the building is told that it is no
    // longer selected.
    controller.AddToSelection(unit);
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{unit}));
    EXPECT_EQ(keep->m_selected, 0);
    // Four attempts that must change nothing: a building joining a unit, a unit already in the
    // list, a piece of another side, and a piece of the same side in another world.
    controller.AddToSelection(keep);
    controller.AddToSelection(unit);
    controller.AddToSelection(foreign);
    controller.AddToSelection(elsewhere);
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{unit}));
    controller.AddToSelection(unit2);
    // GetFirstSelected gives an object when it is the single live one in the selection. Two units
    // give null; once unit2 is dead, unit is returned.
    EXPECT_EQ(controller.GetFirstSelected(), nullptr);
    unit2->Die();
    EXPECT_EQ(controller.GetFirstSelected(), unit);

    // The selection of world 0 stays while world 1 is the current one.
    controller.SetPlayer(side->GetPlayer(1), 3);
    // The current world is now 1, whose list is still empty. Binding the player of world 0 again
    // brings its unit back, so the lists are kept by world and not by binding.
    EXPECT_EQ(controller.GetFirstSelected(), nullptr);
    controller.AddToSelection(elsewhere);
    EXPECT_EQ(controller.GetFirstSelected(), elsewhere);
    controller.SetPlayer(own, 3);
    EXPECT_EQ(controller.GetFirstSelected(), unit);

    // Selecting null clears the current world's selection: the list pointer becomes null and the
    // unit is told.
    controller.SelectObject(nullptr);
    EXPECT_EQ(controller.GetSelectionList(0), nullptr);
    EXPECT_EQ(unit->m_selected, 0);
    controller.SetPlayer(nullptr, -1);
}

TEST_F(LocalPlayer, AssistantBlockHasItsFieldsAtFixedOffsets)
{
    CAssistant assistant;
    EXPECT_EQ(assistant.m_countdown[7], 24000);
    EXPECT_EQ(assistant.m_active[7], 1);
    // The four bytes differ, so the saved block shows the byte order as well as the offset.
    assistant.m_shown[21] = 0x01020304;
    assistant.m_current = 6;
    assistant.m_position = CShort3(-2, 0x1234, 7);
    assistant.m_thirdThreshold = 9;
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // The stream allocates the block and reports its size, so it is closed before either is
        // used. The test owns the block afterwards and frees it with delete[] once it has been
        // read back.
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        assistant.Save(stream);
        stream.Close();
    }
    ASSERT_EQ(size, CAssistant::RecordSize);
    // Entry 21 starts at 352 + 84 = 436 with its lowest byte first, so 0x04 is at 436 and 0x01 at
    // 439. The array ends there and m_current follows at 440.
    EXPECT_EQ(block[352 + 21 * 4], 0x04);
    EXPECT_EQ(block[352 + 21 * 4 + 3], 0x01);
    EXPECT_EQ(block[440], 6);
    // The position holds three 16-bit values from 448: -2 is stored as FE FF, and the low byte of
    // y, 0x34, is at 450. The z value ends at 453, and the two bytes after it must be written as
    // 0.
    EXPECT_EQ(block[448], 0xFE);
    EXPECT_EQ(block[449], 0xFF);
    EXPECT_EQ(block[450], 0x34);
    EXPECT_EQ(block[454], 0);
    EXPECT_EQ(block[455], 0);
    EXPECT_EQ(block[476], 3);
    EXPECT_EQ(block[484], 9);
    CAssistant back;
    {
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        back.Load(stream);
        EXPECT_TRUE(stream.IsGood());
    }
    delete[] block;
    EXPECT_EQ(back.m_shown[21], 0x01020304);
    EXPECT_EQ(back.m_position.y, 0x1234);
    EXPECT_EQ(back.m_thirdThreshold, 9);
    EXPECT_EQ(back.m_countdown[7], 24000);
}

TEST_F(LocalPlayer, CommandButtonsSortByOrderKeyCommandAndParameter)
{
    CCommandButtonList list;
    // Each row gives order key, command and parameter. The rows are out of order and repeat key 5,
    // and even command 10, so that the second and third sort criteria are needed too.
    const int32_t buttons[][3] = {{5, 10, 2}, {1, 40, 0}, {5, 10, 1}, {5, 3, 9}, {-1, 99, 0}};
    for (const auto& b : buttons)
    {
        CCommandButton button;
        button.words[13] = b[0];
        button.words[0] = b[1];
        button.words[10] = b[2];
        list.Insert(button);
    }
    std::vector<int32_t> order;
    for (int32_t i = 0; i < list.GetSize(); ++i)
        order.push_back(list[i].Command() * 10 + list[i].Parameter());
    EXPECT_EQ(order, (std::vector<int32_t>{990, 400, 39, 101, 102}));
    const CCommandButton fresh;
    EXPECT_EQ(fresh.Command(), 2);
    EXPECT_EQ(fresh.OrderKey(), -1);
    EXPECT_EQ(fresh.words[16], -1);
}

class LocalPlayerRecord : public LocalPlayer
{
protected:
    LocalPlayerRecord()
    {
        m_registry.Register(CClassInfo::For<CLocalPlayer>(ClassIds::LocalPlayer));
        // The loader creates saved objects through this registry, so a record with pieces needs
        // this entry as well as the controller's. Pieces with the building id are not registered
        // and cannot be used in these records.
        m_registry.Register(CClassInfo::For<Piece>(kUnitClass));
    }
    CClassRegistry m_registry;
};

TEST_F(LocalPlayerRecord, SavesLoadsAndSavesAgainToTheSameBytes)
{
    auto* controller = new CLocalPlayer;
    Piece* a = NewPiece(nullptr);
    Piece* b = NewPiece(nullptr);
    AppendObjectToList(controller->m_apSelection[0], a);
    AppendObjectToList(controller->m_apSelection[2], b);
    // Object a now stands in two selection lists and goes into a group below, so the record must
    // keep several references to one object.
    AppendObjectToList(controller->m_apSelection[2], a);
    controller->m_aGroups.SetSize(2);
    controller->m_aGroups[1].world = 2;
    // The group holds a reference of its own, taken before the pointer is stored.
    a->AddRef();
    controller->m_aGroups[1].objects.Add(a);
    CCameraMarker marker;
    marker.tag = 4;
    marker.position = CShort3(300, 400, 0);
    marker.words[2] = -9;
    controller->m_aCameraMarkers.Add(marker);
    {
        CTalkEntry talk;
        talk.kind = 2;
        talk.speaker = b;
        talk.voice = "Voice01";
        talk.text = CWStr(u"Halt!");
        talk.tail[7] = 77;
        talk.playState[4] = 1;
        controller->m_talk.Add(std::move(talk));
    }
    controller->m_nPendingCommand = 73;
    controller->m_nPendingParam = 5;
    controller->m_astrWorldText[3] = CWStr(u"Gate");
    controller->m_nTalkState = 4;
    controller->m_assistant.m_current = 12;
    controller->m_music.m_nRace = 2;
    controller->m_placement.m_rotation = 3;
    controller->m_placement.m_lineCells.Add(CShort3(1, 2, 1));

    const std::vector<uint8_t> first = SaveThrough(m_registry, controller);
    int32_t state = -1;
    CLocalPlayer* back = LoadThrough<CLocalPlayer>(m_registry, first, state);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(state, CStream::StateOk);
    const std::vector<uint8_t> second = SaveThrough(m_registry, back);
    // Equal bytes catch a value that is written but not restored. A value missing from both
    // records would go unnoticed, which is why single fields are checked afterwards.
    EXPECT_EQ(first, second);

    EXPECT_EQ(back->m_nPendingCommand, 73);
    ASSERT_NE(back->m_apSelection[2], nullptr);
    EXPECT_EQ(back->m_apSelection[2]->GetSize(), 2);
    EXPECT_EQ(back->m_apSelection[1], nullptr);
    ASSERT_EQ(back->m_talk.GetSize(), 1);
    // The loaded talk entry has neither a window nor a running voice, although it was saved with a
    // voice name and a text. Its plain data, such as the 77 in tail, does come back.
    EXPECT_FALSE(back->m_talk[0].HasWindow());
    EXPECT_FALSE(back->m_talk[0].HasVoice());
    EXPECT_EQ(back->m_talk[0].tail[7], 77);
    ASSERT_EQ(back->m_aGroups.GetSize(), 2);
    EXPECT_EQ(back->m_aGroups[1].objects.GetSize(), 1);
    // Compares pointers: the group and the selection must share one loaded object, not two equal
    // copies.
    EXPECT_EQ(back->m_aGroups[1].objects[0], back->m_apSelection[0]->operator[](0));
    EXPECT_EQ(back->m_aCameraMarkers[0].words[2], -9);
    EXPECT_EQ(back->m_assistant.m_current, 12);
    EXPECT_EQ(back->m_placement.m_rotation, 3);
    // The loaded objects keep the reference their creator held (the world's, in a game).
    CGeneric* backA = (*back->m_apSelection[0])[0];
    // Both pointers are fetched before back is deleted, as it can't be asked afterwards. List 2
    // begins with b, so this is the second object and not a again; each gets one Release.
    CGeneric* backB = (*back->m_apSelection[2])[0];
    delete back;
    delete controller;
    backA->Release();
    backB->Release();
}

// Groups of two worlds and the automatic-group table go with the record. A developer who sets
// TARNHELVE_WRITE_FUZZ_SEEDS to a folder gets the record there as a seed of the controller's load fuzzing.
TEST_F(LocalPlayerRecord, GroupsAndTheAutomaticGroupTableSurviveTheRecord)
{
    auto* controller = new CLocalPlayer;
    Piece* a = NewPiece(nullptr);
    Piece* b = NewPiece(nullptr);
    // Groups 0 and 3 belong to different worlds and share b, group 1 is left as created, and group
    // 2 gets world -1, so that used, untouched and worldless groups are all saved together.
    controller->m_aGroups.SetSize(4);
    controller->m_aGroups[0].world = 0;
    controller->m_aGroups[3].world = 1;
    for (Piece* member : {a, b})
    {
        member->AddRef();
        controller->m_aGroups[0].objects.Add(member);
    }
    b->AddRef();
    controller->m_aGroups[3].objects.Add(b);
    controller->m_aGroups[2].world = -1;
    // The upper half is set on purpose: GetLastGroup gives 3 for this value after the load, so it
    // uses just the lower 16 bits, while the byte comparison covers the whole field.
    controller->m_nLastGroup = static_cast<int32_t>(0xFFFF0003u);
    // The table names its types by record name.
    std::string error;
    ASSERT_TRUE(LoadParTextIntoDatabase("category type 1\nrecord \"Knight\" size 92 @0 0x111\n"
                                        "record \"Archer\" size 92 @0 0x111\nrecord \"Monk\" size 92 @0 0x111\n",
                                        &error))
        << error;
    // The records have to be in the database before this lookup. The numbers are taken from it and
    // not written out, so the test doesn't depend on how types are numbered.
    const int32_t types[3] = {FindRecordByName("Knight"), FindRecordByName("Archer"), FindRecordByName("Monk")};
    for (const int32_t world : {0, 1})
    {
        CGroupPoints points;
        points.world = world;
        // The first pair differs by world, Knight for world 0 and Archer for world 1, while Monk
        // with -1 is in both. A mix-up of the two table entries would therefore show in the
        // checks.
        points.pairs.Add(CTypeValue{types[world], 3});
        points.pairs.Add(CTypeValue{types[2], -1});
        controller->GetAutoGroupTable().Add(std::move(points));
    }

    const std::vector<uint8_t> bytes = SaveThrough(m_registry, controller);
    int32_t state = -1;
    CLocalPlayer* back = LoadThrough<CLocalPlayer>(m_registry, bytes, state);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(state, CStream::StateOk);
    EXPECT_EQ(SaveThrough(m_registry, back), bytes);
    ASSERT_EQ(back->m_aGroups.GetSize(), 4);
    EXPECT_EQ((std::vector<int32_t>{back->m_aGroups[0].world, back->m_aGroups[2].world, back->m_aGroups[3].world}),
              (std::vector<int32_t>{0, -1, 1}));
    ASSERT_EQ(back->m_aGroups[0].objects.GetSize(), 2);
    // Object b was in both groups and must be loaded as one object, found at index 1 of group 0
    // and index 0 of group 3.
    EXPECT_EQ(back->m_aGroups[0].objects[1], back->m_aGroups[3].objects[0]);
    EXPECT_EQ(back->GetLastGroup(), 3);
    ASSERT_EQ(back->GetAutoGroupTable().GetSize(), 2);
    EXPECT_EQ(back->GetAutoGroupTable()[1].world, 1);
    EXPECT_EQ(back->GetAutoGroupTable()[1].pairs[0].type, types[1]);
    EXPECT_EQ(back->GetAutoGroupTable()[0].pairs[1].type, types[2]);
    EXPECT_EQ(back->GetAutoGroupTable()[1].pairs[1].value, -1);
    if (const auto folder = platform::GetEnvironmentValue("TARNHELVE_WRITE_FUZZ_SEEDS"))
    {
        // Binary mode keeps the bytes unchanged on platforms that otherwise convert line ends.
        std::ofstream out(*folder + "/groups_and_auto_table", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The loaded objects keep the reference their creator held (the world's, in a game).
    CGeneric* backA = back->m_aGroups[0].objects[0];
    // Group 0 holds both objects, so its two entries reach each loaded piece once, even though b
    // is also in group 3.
    CGeneric* backB = back->m_aGroups[0].objects[1];
    delete back;
    delete controller;
    backA->Release();
    backB->Release();
}

TEST_F(LocalPlayerRecord, DamagedRecordsFailTheStreamWithoutCrashing)
{
    auto* controller = new CLocalPlayer;
    // One entry in each of three arrays lets some cuts fall inside array elements and not just
    // between plain fields.
    controller->m_talk.SetSize(1);
    controller->m_aGroups.SetSize(1);
    controller->m_commandButtons.Insert(CCommandButton());
    const std::vector<uint8_t> bytes = SaveThrough(m_registry, controller);
    delete controller;
    // Tries lengths 1, 4, 7 and so on, all shorter than the full record. Whatever the loader
    // returns, null or a partly filled controller, the state must not be StateOk.
    for (size_t cut = 1; cut < bytes.size(); cut += 3)
    {
        std::vector<uint8_t> shortened(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        int32_t state = 0;
        CLocalPlayer* back = LoadThrough<CLocalPlayer>(m_registry, shortened, state);
        if (back != nullptr)
            delete back;
        EXPECT_NE(state, CStream::StateOk) << "cut at " << cut;
    }
}

// A saved action code outside 0..51 (52 and -1 here) is read as 1 with a trace line naming it; the other codes and
// the rest of the record stay. TARNHELVE_WRITE_FUZZ_SEEDS gets the record as a seed of the controller's fuzzing.
TEST_F(LocalPlayerRecord, ActionCodesOutsideTheTableAreReadAsNotPossible)
{
    auto* controller = new CLocalPlayer;
    controller->m_targetTable = CTargetTable::OwnSelectionDefault();
    // 51 is the highest code accepted, so it must survive; 52 and -1 are the nearest values
    // outside either end of the range.
    controller->m_targetTable.Set(0, 51);
    controller->m_targetTable.Set(5, 52);
    controller->m_targetTable.Set(60, -1);
    controller->m_nPendingCommand = 73;
    const std::vector<uint8_t> bytes = SaveThrough(m_registry, controller);
    delete controller;
    if (const auto folder = platform::GetEnvironmentValue("TARNHELVE_WRITE_FUZZ_SEEDS"))
    {
        std::ofstream out(*folder + "/action_codes_outside_the_table", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Capturing starts before the load, because the trace lines are written while the record is
    // read.
    testsupport::TraceLogCapture trace;
    int32_t state = -1;
    CLocalPlayer* back = LoadThrough<CLocalPlayer>(m_registry, bytes, state);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(state, CStream::StateOk);
    // Kinds 5 and 60 are left at their default here, so the comparison relies on that default
    // being the same 1 that the reader puts in for a bad code.
    CTargetTable expected = CTargetTable::OwnSelectionDefault();
    expected.Set(0, 51);
    EXPECT_EQ(back->m_targetTable, expected);
    EXPECT_EQ(back->m_nPendingCommand, 73);
    delete back;
    const std::vector<std::string> lines = trace.Lines();
    for (const char* named : {"code 52 of kind 5", "code -1 of kind 60"})
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [named](const std::string& line) { return line.find(named) != std::string::npos; }),
                  1)
            << named;
}

TEST_F(LocalPlayer, ArraysKeepTheirGrowthStepWhenTheSavedStepIsMinusOne)
{
    CCameraMarkerArray markers;
    // Sets a growth step of 9 on an empty array, a value the record below does not contain.
    markers.SetSize(0, 9);
    // Four bytes of count, 0, then four bytes of growth step, all FF, which is -1 as a signed
    // number. That value means keep the present step, so 9 remains after the load.
    const uint8_t bytes[] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t* block = new uint8_t[sizeof bytes];
    std::copy(std::begin(bytes), std::end(bytes), block);
    int32_t size = sizeof bytes;
    {
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        EXPECT_EQ(markers.Load(stream), 1);
    }
    delete[] block;
    EXPECT_EQ(markers.GetGrowBy(), 9);
}


struct WindowInterface : RecordingInterface
{
    int32_t GetShownLevel() override { return shownLevel; }
    int32_t GetMissionFlags(const CW*) override { return missionFlags; }
    void SetWorldViewMode(int32_t tunnel, int32_t view) override { calls.push_back("view " + std::to_string(tunnel) + " " + std::to_string(view)); }
    void OpenLoadSaveDialog(int32_t mode) override { calls.push_back("loadsave " + std::to_string(mode)); }
    void OpenAlliancesDialog() override { calls.push_back("alliances"); }
    int32_t shownLevel = 0;
    int32_t missionFlags = 0;
    std::vector<std::string> calls;
};

// With flags at 0 this counts as no network game; a test sets the flag when it wants one.
struct NetSessionFake : CNetSession
{
    uint32_t GetSessionFlags() override { return flags; }
    uint32_t flags = 0;
};

class LocalPlayerWindow : public LocalPlayer
{
protected:
    // These services are installed after the base fixture's, so the controller talks to window
    // here and ui receives nothing from it.
    LocalPlayerWindow() : m_window(&window), m_session(&session) {}
    WindowInterface window;
    NetSessionFake session;
    TServiceInstall<CInterfaceService> m_window;
    TServiceInstall<CNetSession> m_session;
};

TEST_F(LocalPlayerWindow, JumpsSwitchToTheTunnelsUnlessTheMissionForbidsIt)
{
    CLocalPlayer controller;
    controller.SetPlayer(side->GetPlayer(0), 3);
    CCameraView camera;
    camera.world = 0;
    render.SetCamera(0, camera);
    render.SetCurrentView(0);
    // The shown level is 0 and the target level 1, so the view is switched as well as the camera
    // moved to cell 20, 30.
    controller.JumpToCell(20, 30, 1);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"view 1 -1"}));
    CCameraView moved;
    ASSERT_TRUE(render.GetCameraView(-1, moved));
    EXPECT_EQ(moved.x, 20.0f);
    EXPECT_EQ(moved.y, 30.0f);
    window.calls.clear();
    // With this mission flag the same kind of jump, again to level 1, makes no view change.
    window.missionFlags = 0x100;
    controller.JumpToCell(21, 30, 1);
    EXPECT_TRUE(window.calls.empty());
    controller.SetPlayer(nullptr, -1);
}

TEST_F(LocalPlayerWindow, LoadAndSaveCommandsFollowTheNetworkRules)
{
    CLocalPlayer controller;
    const auto run = [&](int32_t id) {
        window.calls.clear();
        // A refused command also returns 1, since it was still recognised. Whether it did anything
        // shows only in the recorded calls, which are cleared before each run.
        EXPECT_EQ(controller.OnWindowCommand(id), 1);
        return window.calls;
    };
    EXPECT_EQ(run(8193), (std::vector<std::string>{"loadsave 1"}));
    EXPECT_EQ(run(8194), (std::vector<std::string>{"loadsave 0"}));
    EXPECT_EQ(run(8199), (std::vector<std::string>{"alliances"}));
    session.flags = CNetSession::SESSION_HOSTING;
    // In a network game command 8193 opens nothing, while 8194 still opens its dialog until the
    // networkSaving switch is turned off.
    EXPECT_TRUE(run(8193).empty());
    EXPECT_EQ(run(8194), (std::vector<std::string>{"loadsave 0"}));
    GameSwitches().networkSaving = 0;
    EXPECT_TRUE(run(8194).empty());
    // An observer gets no alliances dialog, though the same command opened it above.
    controller.m_bObserver = 1;
    EXPECT_TRUE(run(8199).empty());
}

TEST_F(LocalPlayer, UnitsListAddOfASelectedObjectKeepsOneEntry)
{
    CLocalPlayer controller;
    CPlayer* own = side->GetPlayer(0);
    controller.SetPlayer(own, 3);
    Piece* unit = NewPiece(own);
    Piece* second = NewPiece(own);
    controller.SelectFromList(unit, 0, 0, 0);
    // The second argument adds to the selection. Adding unit again leaves one entry, so the later
    // list is unit, second and not unit, unit, second.
    controller.SelectFromList(unit, 1, 0, 0);
    controller.SelectFromList(second, 1, 0, 0);
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{unit, second}));
    // With the third argument set, an object that is already selected leaves the list and the
    // others stay.
    controller.SelectFromList(unit, 0, 1, 0);
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{second}));
    controller.SetPlayer(nullptr, -1);
}

struct PanelInterface : RecordingInterface
{
    int32_t GetTabScreenTabCount() override { return tabs; }
    void SelectTabScreenTab(int32_t index) override { calls.push_back("tab " + std::to_string(index)); }
    int32_t FindProductionTab(const CPlayer*, int32_t category) override
    {
        calls.push_back("find " + std::to_string(category));
        return productionTab;
    }
    int32_t PressCommandPanelButton(int32_t command) override
    {
        calls.push_back("press " + std::to_string(command));
        // A result other than the -1 of the refused cases, so a test can tell that the button's
        // answer is passed on.
        return 7;
    }
    bool IsGameDialogShown() override { return dialogShown; }
    void HideGameDialog() override { calls.push_back("hide"); }
    void OpenStatisticsDialog() override { calls.push_back("statistics"); }
    // Knows one text, "help". For other names the time is 0, which the controller takes as a
    // missing text.
    uint32_t GetResourceTextTime(int32_t, const CStr& name) override { return name == CStr("help") ? 1234 : 0; }
    void ShowResourceTextPage(int32_t resource, const CStr& name) override
    {
        calls.push_back("page " + std::to_string(resource) + " " + name.c_str());
    }
    int32_t tabs = 0;
    int32_t productionTab = -1;
    bool dialogShown = false;
    std::vector<std::string> calls;
};

// A building in a chosen state, standing on the map without a type record.
class Works : public CBuilding
{
public:
    // Sets the flags that make the object live, then the state, as the tests choose a producing or
    // idle building by this number alone.
    explicit Works(int32_t state)
    {
        m_flags |= FlagLinked | FlagActive | FlagPlaced;
        m_nTypeId = 0x00050003;
        SetBuildingState(state);
    }
    uint32_t GetClassId() const override { return kBuildingClass; }
};

// A controller that notes the tooltips it hides.
class TooltipController : public CLocalPlayer
{
public:
    void HideDescriptionTooltip() override { ++hidden; }
    void HideCursorObjectTooltip() override { ++hidden; }
    int32_t hidden = 0;
};

class LocalPlayerPanel : public LocalPlayer
{
protected:
    LocalPlayerPanel() : m_panelService(&panel) { controller.SetPlayer(side->GetPlayer(0), 3); }
    ~LocalPlayerPanel() override
    {
        // The selections are cleared first, while the buildings and the bound player still exist,
        // because clearing a selection informs the objects in it. The fixture's references are
        // given up last.
        for (int32_t w = 0; w < CLocalPlayer::Worlds; ++w)
            controller.ClearSelection(w);
        controller.SetPlayer(nullptr, -1);
        for (Works* building : m_buildings)
            building->Release();
    }
    Works* NewWorks(int32_t state)
    {
        auto* building = new Works(state);
        building->SetPlayer(side->GetPlayer(0));
        m_buildings.push_back(building);
        return building;
    }
    // Clears the calls, runs the operation and returns a copy, so each result shows that one
    // operation and stays unchanged by later ones.
    std::vector<std::string> Run(const std::function<void()>& operation)
    {
        panel.calls.clear();
        operation();
        return panel.calls;
    }

    PanelInterface panel;
    TServiceInstall<CInterfaceService> m_panelService;
    TooltipController controller;
    std::vector<Works*> m_buildings;
};

TEST_F(LocalPlayerPanel, ProducingBuildingChoosesItsProductionTab)
{
    panel.tabs = 4;
    controller.SelectOnly(NewWorks(1), 0);
    const auto choose = [&] { controller.ChoosePanelTab(); };
    // The interface is asked for a production tab but answers -1, so no tab is chosen. With the
    // answer 3 the lookup is followed by the selection of tab 3.
    EXPECT_EQ(Run(choose), (std::vector<std::string>{"find 5"}));
    panel.productionTab = 3;
    EXPECT_EQ(Run(choose), (std::vector<std::string>{"find 5", "tab 3"}));
    // A building that does not produce ends the walk without a tab.
    controller.SelectOnly(NewWorks(3), 0);
    EXPECT_TRUE(Run(choose).empty());
}

TEST_F(LocalPlayerPanel, BuildersChooseTabTwoUnlessAnotherObjectEndsTheWalk)
{
    CPlayer* own = side->GetPlayer(0);
    Piece* builder = NewPiece(own, 0x11300111);
    Piece* soldier = NewPiece(own, 0x00300111);
    const auto choose = [&] { controller.ChoosePanelTab(); };
    panel.tabs = 3;
    controller.SelectOnly(builder, 0);
    // The builder stands first in the list, so the walk reaches it and picks tab 2. With the
    // soldier first, the walk ends before it gets to the builder.
    controller.AddToSelection(soldier);
    EXPECT_EQ(Run(choose), (std::vector<std::string>{"tab 2"}));
    controller.SelectOnly(soldier, 0);
    controller.AddToSelection(builder);
    EXPECT_TRUE(Run(choose).empty());
    controller.SelectOnly(builder, 0);
    // Tabs count from 0, so tab 2 needs at least three of them. With two, the builder chooses
    // nothing.
    panel.tabs = 2;
    EXPECT_TRUE(Run(choose).empty());
}

TEST_F(LocalPlayerPanel, AssemblyButtonOnlyForAProducingBuildingThatOffersIt)
{
    const auto press = [&] { EXPECT_EQ(controller.PressAssemblyButton(), -1); };
    controller.SelectOnly(NewWorks(2), 0);
    // State 2 does produce, but there is no button with command 332 yet, so nothing is pressed and
    // the result is -1.
    EXPECT_TRUE(Run(press).empty());
    CCommandButton button;
    button.words[0] = 332;
    controller.m_commandButtons.Insert(button);
    panel.calls.clear();
    // Called directly and not through Run with press, because press expects -1 and the interface's
    // 7 must come back here.
    EXPECT_EQ(controller.PressAssemblyButton(), 7);
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"press 332"}));
    // The button is still in the list, but a building in state 4 does not produce, so the button
    // alone is not enough. An empty selection is refused in the same way.
    controller.SelectOnly(NewWorks(4), 0);
    EXPECT_TRUE(Run(press).empty());
    controller.ClearSelection(0);
    EXPECT_TRUE(Run(press).empty());
}

TEST_F(LocalPlayerPanel, StatisticsAndHelpTextsFromScripts)
{
    const auto statistics = [&] { controller.ShowStatisticsDialog(); };
    EXPECT_EQ(Run(statistics), (std::vector<std::string>{"statistics"}));
    // Two tooltips are hidden, the description's and the cursor object's, before the second call
    // adds to the count.
    EXPECT_EQ(controller.hidden, 2);
    panel.dialogShown = true;
    // A dialog already on screen is hidden before the statistics open; the order of the two calls
    // is part of the check.
    EXPECT_EQ(Run(statistics), (std::vector<std::string>{"hide", "statistics"}));
    EXPECT_EQ(Run([&] { controller.ShowResourceText(CStr("help")); }),
              (std::vector<std::string>{"page 5889 help"}));
    // The interface reports time 0 for this name, so no page is opened.
    EXPECT_TRUE(Run([&] { controller.ShowResourceText(CStr("missing")); }).empty());
}

} // namespace
} // namespace localplayertest
