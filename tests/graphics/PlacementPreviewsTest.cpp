// The placement-preview table: ids, lookups, counted meshes and their fallbacks, frames, the game tick's animation
// and the interface tick's particle steps, and the local player's area previews through the render hooks.
#include "core/TService.h"
#include "graphics/camera/CViewStateHooks.h"
#include "graphics/frame/CPlacementPreviews.h"
#include "graphics/services/CParticleSet.h"
#include "tests/support/FakeMeshes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A particle set that counts its steps.
class CountingParticles : public CParticleSet
{
public:
    // Both answers are fixed from outside, so a case can choose whether the set claims to run
    // during a pause.
    explicit CountingParticles(bool whilePaused = false) : m_whilePaused(whilePaused) {}
    int32_t Step() override { return ++steps; }
    bool RunsWhilePaused() const override { return m_whilePaused; }
    int32_t steps = 0;

private:
    bool m_whilePaused;
};

// The table is declared after the mesh registry and so is destroyed before it, while the meshes
// its records point at still exist. Each test gets a new pair, so neither ids nor reference counts
// carry over.
class PreviewRecords : public ::testing::Test
{
protected:
    // Registers a mesh under its name, which Refs later uses to look up its count. The frame
    // counts cover parts 0 to 2 and default to one frame; part 3 stays as CMeshInfo sets it.
    CMeshInfo* Mesh(const char* name, uint16_t part0 = 1, uint16_t part1 = 1, uint16_t part2 = 1)
    {
        CMeshInfo record;
        record.m_name = name;
        record.m_frameCounts[0] = part0;
        record.m_frameCounts[1] = part1;
        record.m_frameCounts[2] = part2;
        return m_meshes.Register(record);
    }
    int32_t Refs(const char* name) { return m_meshes.References(name); }
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (const CPlacementPreview& record : m_table.GetRecords())
            ids.push_back(record.id);
        return ids;
    }

    testsupport::FakeMeshes m_meshes;
    CPlacementPreviews m_table;
};

TEST_F(PreviewRecords, IdsGrowFromZeroAreNeverReusedAndStayFoundAfterADelete)
{
    CMeshInfo* a = Mesh("A");
    CPreview preview;
    preview.meshes[0] = a;
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(m_table.PreviewCreate(preview), i);
    m_table.PreviewDelete(1);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(m_table.PreviewGetMesh(0), a);
    // After the delete id 2 is the second record, so this holds only if the lookup goes by id and
    // not by position.
    EXPECT_EQ(m_table.PreviewGetMesh(2), a);
    EXPECT_EQ(m_table.PreviewCreate(preview), 3) << "the deleted id is not given again";
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 2, 3}));

    // Unknown ids, below, between and above the table's, change nothing.
    const uint8_t turned[3] = {64, 1, 2};
    // The ids lie below the first, in the gap left by the delete, just above the last id 3, and
    // far beyond it. Position, colour and meshes get values unlike those of the records, so a
    // write to a neighbouring record would show in the checks after the loop.
    for (int32_t id : {-1, 1, 4, 1000})
    {
        m_table.PreviewSetPos(id, CShort3(1, 2, 3), turned, 2);
        m_table.PreviewMove(id, CShort3(1, 2, 3));
        m_table.PreviewSetState(id, 2);
        m_table.PreviewSetFrame(id, 0, 0);
        m_table.PreviewSetMeshes(id, nullptr, nullptr, nullptr);
        m_table.PreviewSetPlayerColour(id, 5);
        m_table.PreviewDelete(id);
        EXPECT_EQ(m_table.PreviewGetMesh(id), nullptr) << id;
    }
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 2, 3}));
    for (const CPlacementPreview& record : m_table.GetRecords())
    {
        EXPECT_EQ(record.position, CShort3());
        EXPECT_EQ(record.playerColour, 0u);
        EXPECT_EQ(record.meshes[0], a);
    }
    // The three records left each hold A in three mesh places, 3 x 3 = 9. Had the delete of id 1
    // kept its references, the count would be 12.
    EXPECT_EQ(Refs("A"), 9);
    m_table.Clear();
    EXPECT_EQ(Refs("A"), 0);
}

TEST_F(PreviewRecords, MissingMeshesOfAPartAreTheOnesBeforeThemEachCounted)
{
    CMeshInfo* m[6] = {Mesh("M0"), Mesh("M1"), Mesh("M2"), Mesh("M3"), Mesh("M4"), Mesh("M5")};
    struct Case
    {
        const char* name;
        int32_t given[6]; // indexes into m, -1 for none
        int32_t shown[6];
    };
    // Gaps are filled from the left and within one part of three meshes. In "first and third" the
    // given 0, none, 2 becomes 0, 0, 2, and 3, 4, none becomes 3, 4, 4. Nothing crosses from one
    // part to the other, and a gap with no mesh before it stays empty.
    const Case cases[] = {
        {"only the first", {0, -1, -1, -1, -1, -1}, {0, 0, 0, -1, -1, -1}},
        {"only the second part's first", {-1, -1, -1, 3, -1, -1}, {-1, -1, -1, 3, 3, 3}},
        {"first and third", {0, -1, 2, 3, 4, -1}, {0, 0, 2, 3, 4, 4}},
        {"all six", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases)
    {
        CPreview preview;
        // The preview keeps its two parts in separate arrays while the record has all six meshes
        // in a row, so indexes 3 to 5 go to places 0 to 2 of the second array.
        for (int32_t i = 0; i < 6; ++i)
            (i < 3 ? preview.meshes[i] : preview.secondMeshes[i - 3]) = c.given[i] >= 0 ? m[c.given[i]] : nullptr;
        const int32_t id = m_table.PreviewCreate(preview);
        const CPlacementPreview* record = m_table.FindRecord(id);
        ASSERT_NE(record, nullptr);
        int32_t expected[6] = {};
        for (int32_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(record->meshes[i], c.shown[i] >= 0 ? m[c.shown[i]] : nullptr) << c.name << " mesh " << i;
            // A mesh counts once for each place it shows in: "first and third" expects 2, 0, 1, 1,
            // 2 and 0 references for M0 to M5.
            if (c.shown[i] >= 0)
                ++expected[c.shown[i]];
        }
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_EQ(Refs(("M" + std::to_string(i)).c_str()), expected[i]) << c.name << " references of M" << i;
        // The same six meshes serve every case, so the counts must be back at zero before the next
        // one starts.
        m_table.PreviewDelete(id);
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_EQ(Refs(("M" + std::to_string(i)).c_str()), 0) << c.name << " after the delete";
    }
}

TEST_F(PreviewRecords, ASetIsKeptReferencedUntilReplacedOrDestroyed)
{
    CMeshInfo* body = Mesh("Body");
    CMeshInfo* turret = Mesh("Turret");
    CMeshInfo* cannon = Mesh("Cannon");
    CPreview preview;
    preview.meshes[0] = body;
    preview.parts[0] = turret;
    preview.hasParts = true;
    const int32_t id = m_table.PreviewCreate(preview);
    EXPECT_EQ(m_table.FindRecord(id)->hasSet, 1);
    EXPECT_EQ(Refs("Turret"), 1);

    // hasParts stays false here, which switches the set off without replacing or releasing it.
    CPreview plain;
    plain.meshes[0] = body;
    m_table.PreviewSetMeshes(id, plain);
    EXPECT_EQ(m_table.FindRecord(id)->hasSet, 0);
    EXPECT_EQ(m_table.FindRecord(id)->set[0], turret);
    EXPECT_EQ(Refs("Turret"), 1) << "hidden, still held";
    // Three new references to Body take the place of the three old ones; a count of 6 would mean
    // the old ones were not given back.
    EXPECT_EQ(Refs("Body"), 3);

    CPreview other;
    other.meshes[0] = body;
    other.parts[2] = cannon;
    other.hasParts = true;
    m_table.PreviewSetMeshes(id, other);
    EXPECT_EQ(m_table.FindRecord(id)->hasSet, 1);
    // The new set replaces the old one as a whole: Turret stood in place 0 and Cannon comes in
    // place 2, yet Turret is released.
    EXPECT_EQ(Refs("Turret"), 0);
    EXPECT_EQ(Refs("Cannon"), 1);

    // The three-mesh form replaces the meshes, keeps the set hidden.
    m_table.PreviewSetMeshes(id, turret, nullptr, nullptr);
    EXPECT_EQ(Refs("Body"), 0);
    // All three references come from the mesh places, which Turret fills when given alone; the set
    // now holds just Cannon.
    EXPECT_EQ(Refs("Turret"), 3);
    EXPECT_EQ(Refs("Cannon"), 1);
    m_table.PreviewDelete(id);
    EXPECT_EQ(Refs("Turret"), 0);
    EXPECT_EQ(Refs("Cannon"), 0);
}

TEST_F(PreviewRecords, FramesAreStoredOnlyBelowTheirCount)
{
    // The first mesh: four frames of part 0, two of part 1, three of part 2, none of part 3 (one frame).
    CMeshInfo* body = Mesh("Body", 4, 2, 3);
    CMeshInfo* gate = Mesh("Gate", 1, 5, 1);
    struct Case
    {
        const char* name;
        bool withSet;
        int32_t part;
        int32_t frame;
        int32_t stored; // the part's frame afterwards (all start at 0)
    };
    // A frame is stored when it is at least 0 and below the part's count; otherwise the old frame
    // stays. For part 1 the set's first mesh can raise the limit: frame 3 fails against the body's
    // 2 frames but passes against the gate's 5, and frame 5 fails against both.
    const Case cases[] = {
        {"part 0 below its count", false, 0, 3, 3},
        {"part 0 at its count", false, 0, 4, 0},
        {"part 1 below its count", false, 1, 1, 1},
        {"part 1 beyond, no set", false, 1, 3, 0},
        {"part 1 beyond, the set's first mesh has five", true, 1, 3, 3},
        {"part 1 beyond the set's count too", true, 1, 5, 0},
        {"part 2 beyond, the set only helps part 1", true, 2, 3, 0},
        {"part 3 of a mesh without its frames", false, 3, 0, 0},
        {"part 3 beyond one frame", false, 3, 1, 0},
        {"a negative frame", false, 0, -1, 0},
    };
    for (const Case& c : cases)
    {
        CPreview preview;
        preview.meshes[0] = body;
        // The gate is given in every case, so the cases without a set differ by the flag alone.
        preview.parts[0] = gate;
        preview.hasParts = c.withSet;
        const int32_t id = m_table.PreviewCreate(preview);
        m_table.PreviewSetFrame(id, c.part, c.frame);
        const CPlacementPreview* record = m_table.FindRecord(id);
        // All four parts are compared, so a frame written to the wrong part is noticed too.
        for (int32_t part = 0; part < 4; ++part)
            EXPECT_EQ(record->frames[part], part == c.part ? c.stored : 0) << c.name << " part " << part;
        m_table.PreviewSetFrame(id, 4, 0);
        m_table.PreviewSetFrame(id, -1, 0);
        m_table.PreviewDelete(id);
    }
}

TEST_F(PreviewRecords, TheGameTickTurnsPartZeroRoundItsCount)
{
    const int32_t three = m_table.PreviewCreate([&] {
        CPreview p;
        p.meshes[0] = Mesh("Three", 3);
        return p;
    }());
    // A count of zero must leave the frame at 0; using it as the divisor of a remainder would be a
    // division by zero. The bare preview below has no mesh to take a count from.
    const int32_t none = m_table.PreviewCreate([&] {
        CPreview p;
        p.meshes[0] = Mesh("NoFrames", 0);
        return p;
    }());
    const int32_t bare = m_table.PreviewCreate(CPreview{});
    std::vector<int32_t> seen;
    for (int32_t tick = 0; tick < 4; ++tick)
    {
        m_table.PreviewStepFrames();
        seen.push_back(m_table.FindRecord(three)->frames[0]);
        EXPECT_EQ(m_table.FindRecord(none)->frames[0], 0);
        EXPECT_EQ(m_table.FindRecord(bare)->frames[0], 0);
    }
    // With three frames, four ticks go 0 to 1, 1 to 2, 2 back to 0, and 0 to 1.
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 0, 1}));
}

TEST_F(PreviewRecords, ParticlesStepOncePerInterfaceTickAndWhilePausedOnlyForCursorEffects)
{
    struct Case
    {
        const char* name;
        bool paused;
        int32_t kind;
        bool firstRunsWhilePaused;
        bool stepped;
    };
    // During a pause, kind 1 stands still even if its particles would run, while kind 4 goes by
    // what its first set answers.
    const Case cases[] = {
        {"running game", false, 1, false, true},
        {"paused, placement preview", true, 1, true, false},
        {"paused, cursor preview", true, 4, false, false},
        {"paused, cursor preview running while paused", true, 4, true, true},
    };
    for (const Case& c : cases)
    {
        CountingParticles first(c.firstRunsWhilePaused);
        CountingParticles second;
        // Declared after the particle sets so that it is destroyed before them, since its record
        // points at them.
        CPlacementPreviews table;
        CPreview preview;
        preview.state = c.kind;
        preview.particles = static_cast<CParticleSet*>(&first);
        preview.secondParticles = static_cast<CParticleSet*>(&second);
        table.PreviewCreate(preview);
        table.StepParticles(7, c.paused);
        // The repeated tick number 7 must not step the particles again; the change to 8 further
        // down does.
        table.StepParticles(7, c.paused);
        EXPECT_EQ(first.steps, c.stepped ? 1 : 0) << c.name;
        // The second set itself answers false to RunsWhilePaused, so in the last case it steps
        // only because the first one allows it.
        EXPECT_EQ(second.steps, c.stepped ? 1 : 0) << c.name << ": the second part follows the first";
        table.StepParticles(8, c.paused);
        EXPECT_EQ(first.steps, c.stepped ? 2 : 0) << c.name;
    }

    // Two previews showing one particle object step it once a tick.
    CountingParticles shared;
    CPreview preview;
    preview.particles = static_cast<CParticleSet*>(&shared);
    m_table.PreviewCreate(preview);
    m_table.PreviewCreate(preview);
    m_table.StepParticles(1, false);
    EXPECT_EQ(shared.steps, 1);
}

TEST_F(PreviewRecords, TheLocalPlayersAreaPreviewsFollowTheCursor)
{
    // The hooks are given no table, so m_table is installed as the preview service they reach, for
    // as long as this object lives.
    TServiceInstall<CPreviewTable> install(&m_table);
    CViewStateHooks hooks;
    CMeshInfo* area = Mesh("Area");
    const int32_t id = hooks.CreateAreaPreview(area, nullptr, 40);
    const CPlacementPreview* record = m_table.FindRecord(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, CPlacementPreview::KindCursor);
    EXPECT_EQ(record->angles[0], 40);
    // The area mesh comes alone and therefore fills the three places of the first part.
    EXPECT_EQ(Refs("Area"), 3);
    hooks.MoveAreaPreview(id, CShort3(300, 400, 0), 80);
    EXPECT_EQ(m_table.FindRecord(id)->position, CShort3(300, 400, 0));
    EXPECT_EQ(m_table.FindRecord(id)->angles[0], 80);
    hooks.DeletePreview(id);
    // The second delete meets an id that is already gone and must do nothing.
    hooks.DeletePreview(id);
    EXPECT_EQ(m_table.FindRecord(id), nullptr);
    EXPECT_EQ(Refs("Area"), 0);
}

} // namespace
