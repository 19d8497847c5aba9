/*
 * Runs the database commands TestObjects, TestCreateObjects and TestNames over a small text
 * database and checks which records they visit, in what order and what they report. The evidence
 * comes from two sides: the mesh names asked of a recording service placed in front of the
 * fixture's own, and the captured trace lines. The fixture loads the database before each test,
 * and worlds, players and translations are added only by the tests that need them. What a command
 * covers depends on its start name, so the same database gives different requests and messages.
 */
#include "objects/DatabaseTestCommands.h"

#include "core/CLanFile.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "tests/objects/ObjectFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Each type names a mesh of its own, so the mesh requests show which types were made.
constexpr const char* kTestDb = R"(
category race 1 type 1
record "Walker" size 135 @0 0x300111 @1 "MWalker" @23 10 @109 "Anim"
record "Anim" size 1
category race 1 type 2
record "Sword" size 94 @0 0x21 @1 "MSword"
category race 1 type 6
record "Shield" size 94 @0 0x21 @1 "MShield"
category race 1 type 9
record "Nine" size 94 @0 0x11 @1 "MNine"
category race 1 type 7
record "Seven" size 94 @0 0x11 @1 "MSeven"
category race 1 type 5
record "Rock" size 94 @0 0x211 @1 "MRock"
research grow 0
entry "Masonry" race 1 values 0 0 0 0 text null value5 0 mesh "MResearch" value6 0
)";

// The mesh cache of the fixture, with every name asked for written down.
class RecordingMeshes : public CMeshService
{
public:
    explicit RecordingMeshes(CMeshService& inner) : m_inner(inner) {}
    CMeshInfo* Get(const char* name, int32_t number) override
    {
        // A null name is kept as an empty string, since a std::string cannot be built from a null
        // pointer.
        m_requests.emplace_back(name != nullptr ? name : "");
        return m_inner.Get(name, number);
    }
    int32_t Release(CMeshInfo* mesh) override { return m_inner.Release(mesh); }
    bool Asked(const char* name) const
    {
        return std::find(m_requests.begin(), m_requests.end(), name) != m_requests.end();
    }

    // In order of request, repeats included; a test that runs a command twice clears it in
    // between.
    std::vector<std::string> m_requests;

private:
    CMeshService& m_inner;
};

// Matches any part of a line, so a search for "Error" finds both the "Error:" and the "Error - "
// messages.
bool Has(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Builds a translation file in memory and loads it, giving each key the same text, because the
// tests look only at whether a key exists.
void AddTranslations(const std::vector<const char*>& keys)
{
    CRecordArray<CLanEntry> list;
    for (const char* key : keys)
        list.Add(CLanEntry{CStr(key), CWStr(u"text")});
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // The inner scope destroys the writing stream before block and size are read below.
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        EXPECT_TRUE(CLanFile::Write(stream, list));
    }
    // The vector copies the bytes, so the block can be freed before the load.
    partest::ByteStream stream(std::vector<uint8_t>(block, block + size));
    delete[] block;
    EXPECT_EQ(LoadLanFile(*stream, "test.lan"), 1);
}

} // namespace

class DatabaseTests : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kTestDb);
    }
    void TearDown() override
    {
        // Keeps the keys of one test from hiding a missing translation in the next.
        ResetTranslations();
        ObjectFixture::TearDown();
    }

    RecordingMeshes m_recorder{m_meshes};
    // Declared after the recorder and so destroyed before it: the installed pointer never outlives
    // its target.
    TServiceInstall<CMeshService> m_install{&m_recorder};
};

TEST_F(DatabaseTests, TheObjectTestStartsAtTheRecordsCategory)
{
    {
        partest::TraceCapture trace;
        // The categories run 1, 2, 6, 9, 7, 5, so a start at "Seven" leaves only types 7 and 5.
        // The unknown type is reported, yet the answer stays 1.
        EXPECT_EQ(TestObjects("Seven"), 1);
        const std::vector<std::string> lines = trace.Lines();
        EXPECT_FALSE(Has(lines, "research meshes"));
        EXPECT_TRUE(Has(lines, "Error - unknown type for object: Seven"));
        EXPECT_TRUE(Has(lines, "End of tests objects"));
    }
    EXPECT_TRUE(m_recorder.Asked("MRock"));
    EXPECT_FALSE(m_recorder.Asked("MWalker"));
    EXPECT_FALSE(m_recorder.Asked("MResearch"));

    // An unknown name starts at category 0, research meshes first; types 2 and 6 are made, type 9 passed over.
    m_recorder.m_requests.clear();
    partest::TraceCapture trace;
    TestObjects("NoSuchRecord");
    const std::vector<std::string> lines = trace.Lines();
    // Stops the test here if lines are missing, as the next checks index the first two.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[0].find("Starting test research meshes"), std::string::npos);
    EXPECT_NE(lines[1].find("End of test research meshes"), std::string::npos);
    EXPECT_EQ(m_recorder.m_requests.front(), "MResearch");
    for (const char* mesh : {"MWalker", "MSword", "MShield", "MRock"})
        EXPECT_TRUE(m_recorder.Asked(mesh)) << mesh;
    EXPECT_FALSE(m_recorder.Asked("MNine"));
}

TEST_F(DatabaseTests, ThePlacingTestsNeedAWorldAndPassEquipmentOver)
{
    // Without a current world, and for the local form without a local player: nothing at all.
    {
        partest::TraceCapture trace;
        EXPECT_EQ(TestCreateObjects(nullptr, false), 0);
        EXPECT_EQ(TestCreateObjects(nullptr, true), 0);
        AddWorld(0);
        // A world alone is not enough when the second argument is false: there is still no local
        // player.
        EXPECT_EQ(TestCreateObjects(nullptr, false), 0);
        EXPECT_TRUE(trace.Lines().empty());
    }
    EXPECT_TRUE(m_recorder.m_requests.empty());

    AddPlayer(3, CGamePlayer::ControlComputer, 0);
    partest::TraceCapture trace;
    EXPECT_EQ(TestCreateObjects(nullptr, true), 1);
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_TRUE(Has(lines, "Starting test create objects"));
    EXPECT_TRUE(Has(lines, "End of tests objects"));
    // Types 7 and 9 are skipped silently here, whereas the object test reports "Seven" as an
    // error.
    EXPECT_FALSE(Has(lines, "Error"));
    EXPECT_TRUE(m_recorder.Asked("MWalker"));
    EXPECT_TRUE(m_recorder.Asked("MRock"));
    for (const char* mesh : {"MSword", "MShield", "MNine", "MSeven"})
        EXPECT_FALSE(m_recorder.Asked(mesh)) << mesh;
}

TEST_F(DatabaseTests, TheNamesTestReportsEveryMissingTranslation)
{
    // A key is "translate" followed by the record's name. Sword and Masonry are left out on
    // purpose, to be reported.
    AddTranslations({"translateWalker", "translateShield"});
    {
        partest::TraceCapture trace;
        EXPECT_EQ(TestNames("Unknown"), 1);
        const std::vector<std::string> lines = trace.Lines();
        EXPECT_TRUE(Has(lines, "Starting test names"));
        EXPECT_TRUE(Has(lines, "Error: translateMasonry"));
        EXPECT_TRUE(Has(lines, "Error: translateSword"));
        EXPECT_FALSE(Has(lines, "translateWalker"));
        EXPECT_FALSE(Has(lines, "translateRock")); // type 5 is not named
        EXPECT_TRUE(Has(lines, "Error - unknown type for object: Seven"));
        EXPECT_TRUE(Has(lines, "End of tests names"));
    }
    // From a later category: no research.
    partest::TraceCapture trace;
    // "Shield" is in the type 6 category, after that of "Sword", so the missing key of "Sword"
    // goes unreported this time.
    TestNames("Shield");
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_FALSE(Has(lines, "translateMasonry"));
    EXPECT_FALSE(Has(lines, "translateSword"));
}
