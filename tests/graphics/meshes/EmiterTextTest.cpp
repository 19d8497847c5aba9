// The "ParticlesEmiter" definition text: line reading, keyword acceptance and the required-line rules.
#include "graphics/particles/EmiterText.h"

#include "core/CMemoryStream.h"
#include "tests/graphics/meshes/EmiterTextFixture.h"

#include <functional>

namespace
{

// Checks the emitter text parser by changing one part of a known good text and seeing whether a
// mesh comes out. The first test runs a table of such changes, each applied to a fresh
// EmiterTextParts whose Text() is then loaded under a common name. The later tests load changed
// texts and read the mesh's fields, for values, defaults and the mask name. The last one calls
// EmiterParseText directly, because a failed load gives back no mesh whose lists could be looked
// at. Each mesh that loads has to be released by the test that asked for it.
struct TextCase
{
    const char* name;
    // Edits the parts in place before Text() joins them, so a change can move a line only by
    // choosing which part it goes into.
    std::function<void(EmiterTextParts&)> change;
    // True when the changed text must still give a mesh, false when the load must give null.
    bool loads;
};

} // namespace

// The base text loads; each change makes it load or fail as the rules say.
TEST_F(EmiterFixture, TextRulesTable)
{
    // Changes the first match only, so the searched text must be long enough to hit the intended
    // line. A text that isn't found fails the test, but the ASSERT leaves just this lambda: the
    // case then still runs with its part unchanged.
    const auto replace = [](std::string& text, const std::string& from, const std::string& to)
    {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // The lambdas with [&] borrow replace, so the table must not outlive it. Two entries leave the
    // text as it is: the base, and the trajectory 1, 1 case, which the base already covers. The
    // pair naming emitter 5 loads although the text has a single emitter, so reading does not
    // check that index against the list.
    const TextCase cases[] = {
        {"base", [](EmiterTextParts&) {}, true},
        {"keywords in capitals and small letters",
         [](EmiterTextParts& p)
         {
             p.header = "PARTICLESEMITER\n{\nVERSION 7\n}\nparticlesemiter Loud\n";
             p.pairHead = "emiterindex 0\nEMITER E\nparticleINDEX 0\nPARTICLE P\nTIME 0\nLOOPEDEMISSION 0\n"
                          "drawparticleemiter 1\n";
         },
         true},
        {"timeout taken as time", [&](EmiterTextParts& p) { replace(p.emiterHead, "time 1", "timeout 5"); }, false},
        {"empty line inside the top level", [](EmiterTextParts& p) { p.tail = "\n"; }, false},
        {"lines after the closing line are never read", [](EmiterTextParts& p) { p.after = "anything\n{\n"; }, true},
        {"a note line is skipped", [](EmiterTextParts& p) { p.tail = "    // a note\n\t//\n"; }, true},
        {"enableLight after the lightRange blocks",
         [&](EmiterTextParts& p)
         {
             // The line has to leave the head first, as Text() puts the head before the curves.
             // Added after the lightRange blocks, it comes too late for them and the load fails,
             // even though all the light blocks are there.
             replace(p.emiterHead, "enableLight 0\n", "");
             p.emiterCurves += EmiterTextParts::Curves({"lightRange"}) + "enableLight 1\n" +
                               EmiterTextParts::Curves({"lightIntensity", "lightColorR", "lightColorG", "lightColorB"});
         },
         false},
        {"enableLight before the light blocks",
         [&](EmiterTextParts& p)
         {
             replace(p.emiterHead, "enableLight 0", "enableLight 1");
             // Light on asks for these five curves as well. They follow the switch here because
             // the curves part comes after the head, which is the order that loads.
             p.emiterCurves +=
                 EmiterTextParts::Curves({"lightRange", "lightIntensity", "lightColorR", "lightColorG", "lightColorB"});
         },
         true},
        {"enableLight 1 without the light blocks",
         [&](EmiterTextParts& p) { replace(p.emiterHead, "enableLight 0", "enableLight 1"); }, false},
        {"a point emitter with a sphere line", [](EmiterTextParts& p) { p.emiterHead += "sphere 1, 1, 1, 1, 1\n"; },
         false},
        {"surface kind 4", [&](EmiterTextParts& p) { replace(p.emiterHead, "surface 3,", "surface 4,"); }, false},
        {"a sphere emitter with its shape and curves",
         [&](EmiterTextParts& p)
         {
             // Surface 0 takes a sphere line and seven more curves on top of the point emitter's
             // set. The same sphere line under surface 3 makes the load fail, as an earlier case
             // shows.
             replace(p.emiterHead, "surface 3,", "surface 0,");
             p.emiterHead += "sphere 1, 1, 1, 1, 1\n";
             p.emiterCurves +=
                 EmiterTextParts::Curves({"surfaceScaleX", "surfaceScaleY", "surfaceScaleZ", "sphereScaleOMin",
                                          "sphereScaleOMax", "sphereScaleWMin", "sphereScaleWMax"});
         },
         true},
        {"trajectory 1, 1 needs only rotationBeta", [](EmiterTextParts&) {}, true},
        {"trajectory 1, 0 with only rotationBeta",
         [&](EmiterTextParts& p) { replace(p.particleHead, "trajectory 1, 1", "trajectory 1, 0"); }, false},
        {"trajectory 1, 0 with all three rotations",
         [&](EmiterTextParts& p)
         {
             replace(p.particleHead, "trajectory 1, 1", "trajectory 1, 0");
             // Only two rotations are added since the base already holds rotationBeta; giving it
             // again would fail as a repeated curve block.
             p.particleCurves += EmiterTextParts::Curves({"rotationAlpha", "rotationPhi"});
         },
         true},
        {"a curve declaring 3 points with 2",
         [](EmiterTextParts& p) { p.emiterCurves += "curve 3 3 budget\n{\n0, 1\n1, 2\n}\n"; }, false},
        {"a curve block twice", [](EmiterTextParts& p) { p.emiterCurves += EmiterTextParts::Curves({"countMax"}); },
         false},
        {"a curve name without a slot", [](EmiterTextParts& p) { p.emiterCurves += "curve 0 3 wobble\n{\n}\n"; },
         false},
        {"a negative point count",
         [&](EmiterTextParts& p) { replace(p.emiterCurves, "curve 0 3 countMax", "curve -1 3 countMax"); }, false},
        {"a negative sample count",
         [&](EmiterTextParts& p) { replace(p.emiterCurves, "teselate 2 0 0 countMax", "teselate -2 0 0 countMax"); },
         false},
        {"more samples than declared",
         [&](EmiterTextParts& p)
         { replace(p.emiterCurves, "teselate 2 0 0 countMax\n{\n", "teselate 2 0 0 countMax\n{\n5\n"); },
         false},
        {"a comment inside a sample block",
         [&](EmiterTextParts& p)
         { replace(p.emiterCurves, "teselate 2 0 0 countMax\n{\n", "teselate 2 0 0 countMax\n{\ncomment x\n"); },
         false},
        {"a pair without drawParticleEmiter",
         [&](EmiterTextParts& p) { replace(p.pairHead, "drawParticleEmiter 1\n", ""); }, false},
        {"a pair line twice", [](EmiterTextParts& p) { p.pairHead += "time 2\n"; }, false},
        {"a looped emission with too few values",
         [&](EmiterTextParts& p) { replace(p.pairHead, "loopedEmission 0", "loopedEmission 1, 2"); }, false},
        {"helperLib fails its block", [](EmiterTextParts& p) { p.particleHead += "helperLib x\n"; }, false},
        {"a particle type 6", [&](EmiterTextParts& p) { replace(p.particleHead, "type 1", "type 6"); }, false},
        {"a face kind 2", [&](EmiterTextParts& p) { replace(p.particleHead, "face 0,", "face 2,"); }, false},
        {"texAnim with 7 values",
         [&](EmiterTextParts& p)
         { replace(p.particleHead, "texAnim 0, 0, 0, 0, 0, 0, 0, 0", "texAnim 0, 0, 0, 0, 0, 0, 0"); },
         false},
        {"gameRate without a number", [](EmiterTextParts& p) { p.tail = "gameRate fast\n"; }, false},
        {"the text ends before its closing line", [](EmiterTextParts& p) { p.close = ""; }, false},
        {"a pair naming emitter 5 is read",
         [&](EmiterTextParts& p) { replace(p.pairHead, "EmiterIndex 0", "EmiterIndex 5"); }, true},
        {"the closing line without a line feed", [](EmiterTextParts& p) { p.close = "}"; }, true},
    };
    for (const TextCase& c : cases)
    {
        // New parts for each case, so one change never carries over into the next.
        EmiterTextParts parts;
        c.change(parts);
        CParticlesEmiter* mesh = LoadEmiterText(parts.Text(), "case");
        // EXPECT rather than ASSERT, so a wrong result names its case and the rest of the table
        // still runs.
        EXPECT_EQ(mesh != nullptr, c.loads) << c.name;
        if (mesh != nullptr)
            CMeshCache::Release(mesh);
    }
}

// What the lines fill: names, version, comment, the plane mask name, a curve by its name's prefix, loop defaults and
// the last gameRate.
TEST_F(EmiterFixture, TextFillsTheFields)
{
    EmiterTextParts parts;
    parts.header = "ParticlesEmiter\n{\nversion 7\n}\nParticlesEmiter Camp fire\n";
    // The later comment line replaces the first. Just one blank after the keyword is dropped, so
    // the two blanks before "second" leave " second".
    parts.tail = "comment first\ncomment  second\ngameRate 25\n";
    parts.after = "";
    parts.emiterCurves += "";
    const std::string curvesBefore = parts.emiterCurves;
    // The countMin curve given as countMinimum with three points and a comment.
    const size_t at = parts.emiterCurves.find("curve 0 3 countMin\n{\n}\n");
    ASSERT_NE(at, std::string::npos);
    // The find text ends right after countMin and its empty block, so the teselate block of that
    // name stays untouched. The three point lines carry two, three and four numbers to show how
    // short lines are filled up, and the comment between them does not count towards the declared
    // three.
    parts.emiterCurves.replace(at, std::strlen("curve 0 3 countMin\n{\n}\n"),
                               "curve 3 2.5 countMinimum\n{\n0, 1\ncomment rising\n0.5, 2, 3\n1, 4, 5, 6\n}\n");
    parts.tail += "gameRate 30\n";
    CParticlesEmiter* mesh = LoadEmiterText(parts.Text(), "camp");
    ASSERT_NE(mesh, nullptr) << Trace();
    EXPECT_STREQ(mesh->name, "Camp fire");
    EXPECT_EQ(mesh->m_wTextVersion, 7);
    EXPECT_STREQ(mesh->comment, " second");
    EXPECT_EQ(mesh->gameRate, 30);
    ASSERT_EQ(mesh->emitters.size(), 1u);
    // The text said countMinimum, yet the points land in the countMin slot.
    const CCurve& curve = mesh->emitters[0]->curves.curves[EmiterCountMin];
    ASSERT_EQ(curve.points.size(), 3u);
    EXPECT_FLOAT_EQ(curve.parameter, 2.5f);
    EXPECT_STREQ(curve.comment, "rising");
    EXPECT_FLOAT_EQ(curve.points[0].values[2], -1.0f); // left out: the default
    // Numbers fill a point from the left: "1, 4, 5, 6" puts 6 at index 3, while "0, 1" stops at
    // index 1 and leaves index 2 at -1.
    EXPECT_FLOAT_EQ(curve.points[2].values[3], 6.0f);
    EXPECT_EQ(mesh->emitters[0]->linkedMinMax[0], 1);
    EXPECT_EQ(mesh->emitters[0]->linkedMinMax[1], 2);
    // The line gave two numbers, 1 and 2, so the third entry stays 0.
    EXPECT_EQ(mesh->emitters[0]->linkedMinMax[2], 0);
    ASSERT_EQ(mesh->pairs.size(), 1u);
    EXPECT_EQ(mesh->pairs[0]->loopMode, 0);
    // The pair's text holds only "loopedEmission 0"; the count of 1, the phase and the pause are
    // what a single value leaves in place.
    EXPECT_EQ(mesh->pairs[0]->loopCount, 1);
    EXPECT_EQ(mesh->pairs[0]->randomPhase, 0);
    EXPECT_FLOAT_EQ(mesh->pairs[0]->loopPause, 0.0f);
    EXPECT_STREQ(mesh->pairs[0]->emiterName, "E");
    // The countMax teselate line reads "2 0 0", so 0.05 is not a plain copy of a written number.
    EXPECT_FLOAT_EQ(mesh->emitters[0]->curves.samples[EmiterCountMax].parameter, 0.05f);
    CMeshCache::Release(mesh);
}

// The plane line's mask name follows three blank-separated words: numbers written without blanks leave no name.
TEST_F(EmiterFixture, PlaneMaskNameAfterThreeWords)
{
    const struct
    {
        const char* line;
        const char* name;
    } cases[] = {
        {"plane 1.5, 2.5, 1 Masks\\Star.tex", "Masks\\Star.tex"},
        {"plane 1.5,2.5,1 Star.tex", ""},
    };
    for (const auto& c : cases)
    {
        EmiterTextParts parts;
        const size_t at = parts.emiterHead.find("surface 3,");
        // A mask belongs to a plane emitter, which is surface 2 and also needs the two
        // surfaceScale curves added below.
        parts.emiterHead.replace(at, std::strlen("surface 3,"), "surface 2,");
        parts.emiterHead += std::string(c.line) + "\n";
        parts.emiterCurves += EmiterTextParts::Curves({"surfaceScaleX", "surfaceScaleY"});
        CParticlesEmiter* mesh = LoadEmiterText(parts.Text(), "plane");
        ASSERT_NE(mesh, nullptr) << c.line << Trace();
        const CEmiterDef& def = *mesh->emitters[0];
        // In the second line "1.5,2.5,1" is one word and Star.tex the next, so nothing is left
        // after a third word. The numbers are still read the same from both lines.
        EXPECT_STREQ(def.planeMaskName, c.name) << c.line;
        EXPECT_FLOAT_EQ(def.plane[0], 1.5f);
        EXPECT_FLOAT_EQ(def.plane[1], 2.5f);
        EXPECT_EQ(def.planeMaskMode, 1);
        CMeshCache::Release(mesh);
    }
}

// A failed parse leaves the three lists empty and says where it stopped; a line longer than the buffer is cut and
// its rest skipped, not read as a line of its own.
TEST_F(EmiterFixture, FailureEmptiesTheListsAndLongLinesAreCut)
{
    EmiterTextParts parts;
    // The bad block stands after a complete emitter, particle and pair, so the parser has already
    // read good entries when it fails.
    parts.tail = "Emiter broken\n{\n}\n";
    std::string text = parts.Text();
    text.erase(0, text.find('\n') + 1); // the factory reads the first line
    auto length = static_cast<int32_t>(text.size());
    auto* block = new uint8_t[text.size()];
    std::memcpy(block, text.data(), text.size());
    CParticlesEmiter mesh;
    {
        // The stream works on the block and length through their addresses, so the inner braces
        // end it before the block is deleted.
        CMemoryStream stream(&block, &length, CStream::ModeRead | CStream::ModeText);
        EXPECT_EQ(EmiterParseText(stream, mesh), 0);
    }
    delete[] block;
    EXPECT_TRUE(mesh.emitters.empty());
    EXPECT_TRUE(mesh.particles.empty());
    EXPECT_TRUE(mesh.pairs.empty());
    EXPECT_NE(std::string(EmiterParseError()).find("line"), std::string::npos);

    EmiterTextParts longLine;
    // The line has 5009 characters, of which 4095 are kept: the 8 of "comment " and 4087 of the x.
    // The other 913 and the brace must vanish, since read as a line they would start with no known
    // keyword.
    longLine.tail = "comment " + std::string(5000, 'x') + "}\n";
    CParticlesEmiter* loaded = LoadEmiterText(longLine.Text(), "long");
    ASSERT_NE(loaded, nullptr) << Trace();
    EXPECT_EQ(std::strlen(loaded->comment), 4095u - std::strlen("comment "));
    CMeshCache::Release(loaded);
}
