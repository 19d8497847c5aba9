// The binary form of emitter meshes: hand-made bytes, round trips, the compaction and what the loader refuses.
#include "graphics/particles/EmiterTextWriter.h"
#include "tests/graphics/meshes/EmiterTextFixture.h"

#include <cstring>

namespace
{

// Little-endian bytes written by hand, independent of the stream classes.
struct EmiterBytes
{
    std::vector<uint8_t> data;
    EmiterBytes& Int(int32_t value)
    {
        const auto word = static_cast<uint32_t>(value);
        for (int32_t i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(word >> (8 * i)));
        return *this;
    }
    EmiterBytes& Float(float value)
    {
        uint32_t word = 0;
        std::memcpy(&word, &value, 4);
        return Int(static_cast<int32_t>(word));
    }
    EmiterBytes& Text(const char* text)
    {
        Int(static_cast<int32_t>(std::strlen(text)) + 1);
        data.insert(data.end(), text, text + std::strlen(text) + 1);
        return *this;
    }
};

// The base header of an emitter mesh, as every kind writes it.
std::vector<uint8_t> EmiterBaseHeader()
{
    CParticlesEmiter empty;
    uint8_t* block = nullptr;
    int32_t written = 0;
    {
        CMemoryStream stream(&block, &written, CStream::ModeWrite);
        static_cast<CMesh&>(empty).CMesh::SaveBinary(stream);
    }
    std::vector<uint8_t> bytes(block, block + written);
    delete[] block;
    return bytes;
}

// A point emitter record: time 2, coordinates 1, no budget, kind 3, mask "m", scales 1..15 (15 stored fifth),
// every slot's samples empty but slot 6 (countMin: 3, 4) and slot 7 with flag 1, linkedMinMax 1..4, mask 9.
EmiterBytes& PointEmiterRecord(EmiterBytes& b)
{
    b.Float(2.0f).Int(1).Int(0).Int(3);
    for (int32_t i = 0; i < 5; ++i)
        b.Float(0.0f);
    b.Float(0.0f).Float(0.0f).Float(0.0f).Int(0).Float(0.0f).Float(0.0f);
    b.Text("m").Int(0).Int(0).Int(0).Int(0);
    for (const int32_t value : {1, 2, 3, 4, 15, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
    {
        if (value == 4 || value == 8)
            b.Int(value);
        else
            b.Float(static_cast<float>(value));
    }
    for (int32_t slot = 0; slot < CurveSlotCount; ++slot)
    {
        if (slot == EmiterCountMin)
            b.Int(2).Float(3.0f).Float(4.0f).Float(0.25f);
        else
            b.Int(0).Float(0.05f);
    }
    for (int32_t slot = 0; slot < CurveSlotCount; ++slot)
        b.Int(slot == EmiterCountMax ? 1 : 0);
    b.Int(1).Int(2).Int(3).Int(4).Int(9);
    return b;
}

std::vector<uint8_t> EmiterMeshBytes(const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> bytes = EmiterBaseHeader();
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

TRefHolder<CEmiterDef> NewEmiterDef(float time)
{
    TRefHolder<CEmiterDef> def;
    def.Adopt(new CEmiterDef);
    def->time = time;
    def->surface[0] = CEmiterDef::SurfacePoint;
    return def;
}

TRefHolder<CParticleDef> NewParticleDef(float time)
{
    TRefHolder<CParticleDef> def;
    def.Adopt(new CParticleDef);
    def->time = time;
    def->type = 1;
    return def;
}

TRefHolder<CPairParticleEmiter> NewPair(int32_t emiter, int32_t particle)
{
    TRefHolder<CPairParticleEmiter> pair;
    pair.Adopt(new CPairParticleEmiter);
    pair->EmiterIndex = emiter;
    pair->ParticleIndex = particle;
    return pair;
}

} // namespace

// Hand-made bytes: the fields land where the form puts them, zero lists still read gameRate, and a text of stored
// length L holds L - 1 characters.
TEST_F(EmiterFixture, HandMadeBytesLoad)
{
    EmiterBytes empty;
    empty.Int(0).Int(0).Int(0).Int(33);
    CParticlesEmiter* none = LoadBytes(EmiterMeshBytes(empty.data));
    ASSERT_NE(none, nullptr) << Trace();
    EXPECT_TRUE(none->emitters.empty() && none->particles.empty() && none->pairs.empty());
    EXPECT_EQ(none->gameRate, 33);
    EXPECT_EQ(none->GetInfo().m_kind, CMeshInfo::KindParticleEmitter);
    CMeshCache::Release(none);

    EmiterBytes one;
    one.Int(1);
    PointEmiterRecord(one).Int(0).Int(0).Int(20);
    CParticlesEmiter* mesh = LoadBytes(EmiterMeshBytes(one.data));
    ASSERT_NE(mesh, nullptr) << Trace();
    ASSERT_EQ(mesh->emitters.size(), 1u);
    const CEmiterDef& def = *mesh->emitters[0];
    EXPECT_FLOAT_EQ(def.time, 2.0f);
    EXPECT_EQ(def.coordinates, 1);
    EXPECT_EQ(def.surface[0], 3);
    EXPECT_STREQ(def.planeMaskName, "m");
    for (int32_t value = 1; value <= CEmiterDef::ScaleCount; ++value)
    {
        if (CEmiterDef::IsWholeScale(value))
            EXPECT_EQ(def.scalesWhole[value - 1], value);
        else
            EXPECT_FLOAT_EQ(def.scales[value - 1], static_cast<float>(value)) << value;
    }
    ASSERT_EQ(def.curves.samples[EmiterCountMin].samples.size(), 2u);
    EXPECT_FLOAT_EQ(def.curves.samples[EmiterCountMin].samples[1], 4.0f);
    EXPECT_FLOAT_EQ(def.curves.samples[EmiterCountMin].parameter, 0.25f);
    EXPECT_EQ(def.curves.sampleFlags[EmiterCountMax], 1);
    EXPECT_EQ(def.linkedMinMax[3], 4);
    EXPECT_EQ(def.allTeselateZeroMask, 9);

    // The same emitter as a text loads to the same bytes.
    EmiterTextParts parts;
    parts.emiterHead = "time 2\ncoordinates 1\nbudgetType 0\nsurface 3, 0, 0\nenableLight 0\n"
                       "scales 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15\nlinkedMinMax 1, 2, 3, 4\n"
                       "allTeselateZeroMask 9\n";
    parts.emiterCurves = EmiterTextParts::Curves(
        {"trajectoryX", "trajectoryY", "trajectoryZ", "rotationAlpha", "rotationBeta", "rotationPhi"});
    parts.emiterCurves += "curve 0 3 countMin\n{\n}\nteselate 2 0 0 countMin\n{\n3\n4\n}\n";
    parts.emiterCurves += "curve 0 3 countMax\n{\n}\nteselate 0 1 0 countMax\n{\n}\n";
    parts.emiterCurves +=
        EmiterTextParts::Curves({"speedMulMin", "speedMulMax", "sizeMulMin", "sizeMulMax", "timeMulMin", "timeMulMax"});
    // Curves the text requires carry samples 0, 1; the bytes' emitter has none there: give it the same.
    for (const int32_t slot : RequiredEmiterSlots(def))
    {
        if (slot != EmiterCountMin && slot != EmiterCountMax)
            mesh->emitters[0]->curves.samples[slot].samples = {0.0f, 1.0f};
    }
    mesh->emitters[0]->curves.samples[EmiterCountMin].parameter = 0.05f;
    mesh->emitters[0]->planeMaskName = "";
    parts.pairHead = "EmiterIndex 0\nEmiter E\nParticleIndex 0\nParticle P\ntime 0\nloopedEmission 0\n"
                     "drawParticleEmiter 1\n";
    CParticlesEmiter* text = LoadEmiterText(parts.Text(), "text");
    ASSERT_NE(text, nullptr) << Trace();
    // Only the emitter is compared: drop the text's particle and pair, and give the bytes' mesh a matching pair.
    mesh->particles.push_back(text->particles[0]);
    mesh->pairs.push_back(text->pairs[0]);
    EXPECT_EQ(Save(*mesh), Save(*text));
    CMeshCache::Release(text);
    CMeshCache::Release(mesh);
}

// EmiterBytes the loader refuses, each with a trace line and no crash: negative counts, texts longer than the buffer or
// than the bytes left, a cut record.
TEST_F(EmiterFixture, BadBytesAreRefused)
{
    const auto oneEmiter = []
    {
        EmiterBytes b;
        b.Int(1);
        PointEmiterRecord(b).Int(0).Int(0).Int(20);
        return b.data;
    }();
    // Offset of the mask text's length in the one-emitter body: count, then 4 + 4 + 4 + 4 + 20 + 12 + 4 + 8 bytes.
    constexpr size_t MaskLength = 4 + 60;
    const auto withWord = [&oneEmiter](size_t at, int32_t value)
    {
        std::vector<uint8_t> body = oneEmiter;
        for (int32_t i = 0; i < 4; ++i)
            body[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
        return body;
    };
    // Offset of slot 0's sample count: after the mask text (4 + 2 bytes), 4 words and the 15 scales.
    constexpr size_t FirstSampleCount = MaskLength + 6 + 16 + 60;
    const struct
    {
        const char* name;
        std::vector<uint8_t> body;
    } cases[] = {
        {"negative emitter count", EmiterBytes().Int(-1).Int(0).Int(0).Int(20).data},
        {"negative pair count", EmiterBytes().Int(0).Int(0).Int(-3).Int(20).data},
        {"a huge particle count", EmiterBytes().Int(0).Int(0x7FFFFFFF).Int(0).Int(20).data},
        {"negative text length", withWord(MaskLength, -1)},
        {"text length above the buffer", withWord(MaskLength, 513)},
        {"text length beyond the bytes", withWord(MaskLength, 511)},
        {"negative sample count", withWord(FirstSampleCount, -2)},
        {"sample count beyond the bytes", withWord(FirstSampleCount, 1 << 20)},
        {"no gameRate", EmiterBytes().Int(0).Int(0).Int(0).data},
        {"a cut emitter", std::vector<uint8_t>(oneEmiter.begin(), oneEmiter.begin() + 100)},
    };
    for (const auto& c : cases)
    {
        CParticlesEmiter* mesh = LoadBytes(EmiterMeshBytes(c.body));
        EXPECT_EQ(mesh, nullptr) << c.name;
        if (mesh != nullptr)
            CMeshCache::Release(mesh);
    }
    EXPECT_NE(Trace().find("a stored text of 513 bytes is refused"), std::string::npos);
    EXPECT_NE(Trace().find("a curve of -2 samples is refused"), std::string::npos);
    // A stored length of 1 is an empty text.
    EmiterBytes emptyText;
    emptyText.Int(1);
    {
        EmiterBytes record;
        PointEmiterRecord(record);
        // Replace the mask text "m" (length 2) by length 1 and a lone zero.
        record.data.erase(record.data.begin() + 60, record.data.begin() + 66);
        record.data.insert(record.data.begin() + 60, {1, 0, 0, 0, 0});
        emptyText.data.insert(emptyText.data.end(), record.data.begin(), record.data.end());
    }
    emptyText.Int(0).Int(0).Int(20);
    CParticlesEmiter* empty = LoadBytes(EmiterMeshBytes(emptyText.data));
    ASSERT_NE(empty, nullptr) << Trace();
    EXPECT_STREQ(empty->emitters[0]->planeMaskName, "");
    CMeshCache::Release(empty);
}

// Saving compacts: pairs with a negative index go, pairs naming what does not exist go with a trace line, unused
// definitions go and the pairs are renumbered, in memory as in the file. A loaded pair draws its emitter.
TEST_F(EmiterFixture, SavingCompacts)
{
    CParticlesEmiter mesh;
    mesh.m_strName = "compact";
    for (int32_t i = 0; i < 4; ++i)
        mesh.emitters.push_back(NewEmiterDef(static_cast<float>(i + 1)));
    mesh.particles.push_back(NewParticleDef(0.5f));
    mesh.particles.push_back(NewParticleDef(0.75f));
    mesh.pairs.push_back(NewPair(-1, 1));
    mesh.pairs.push_back(NewPair(3, 0));
    mesh.pairs.push_back(NewPair(1, 7));
    mesh.pairs[1]->drawParticleEmiter = 0;
    mesh.pairs[1]->loopMode = 1;
    mesh.pairs[1]->loopCount = 4;
    mesh.pairs[1]->time = 0.25f;
    const std::vector<uint8_t> bytes = Save(mesh);
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(mesh.emitters.size(), 1u);
    ASSERT_EQ(mesh.particles.size(), 1u);
    ASSERT_EQ(mesh.pairs.size(), 1u);
    EXPECT_FLOAT_EQ(mesh.emitters[0]->time, 4.0f);
    EXPECT_FLOAT_EQ(mesh.particles[0]->time, 0.5f);
    EXPECT_EQ(mesh.pairs[0]->EmiterIndex, 0);
    EXPECT_EQ(mesh.pairs[0]->ParticleIndex, 0);
    EXPECT_NE(Trace().find("Mesh compact: 1 pairs naming emitters or particles that do not exist are dropped"),
              std::string::npos);

    CParticlesEmiter* loaded = LoadBytes(bytes);
    ASSERT_NE(loaded, nullptr) << Trace();
    ASSERT_EQ(loaded->emitters.size(), 1u);
    ASSERT_EQ(loaded->particles.size(), 1u);
    ASSERT_EQ(loaded->pairs.size(), 1u);
    EXPECT_FLOAT_EQ(loaded->emitters[0]->time, 4.0f);
    EXPECT_EQ(loaded->pairs[0]->drawParticleEmiter, 1);
    EXPECT_EQ(loaded->pairs[0]->loopCount, 4);
    // The logic's record: start 5 steps, four runs of 80 steps.
    EXPECT_EQ(loaded->GetInfo().m_emitTicks, 5 + 4 * 80);
    EXPECT_FALSE(loaded->GetInfo().m_bEndlessEmitter);
    CMeshCache::Release(loaded);
}

// Round trips: the generated texts load, save and load again to the same definitions and the same text; the text
// form's curves are saved with the sample parameter 0.05 whatever their "teselate" line said.
TEST_F(EmiterFixture, GeneratedTextsRoundTrip)
{
    for (const std::string& kind : EmiterKinds())
    {
        const std::string text = MakeEmiterText(kind);
        CParticlesEmiter* first = LoadEmiterText(text, kind.c_str());
        ASSERT_NE(first, nullptr) << kind << Trace();
        EXPECT_EQ(WriteEmiterText(*first), text) << kind;
        const std::vector<uint8_t> bytes = Save(*first);
        CParticlesEmiter* second = LoadBytes(bytes);
        ASSERT_NE(second, nullptr) << kind << Trace();
        EXPECT_EQ(Save(*second), bytes) << kind;
        for (const auto& emiter : second->emitters)
        {
            for (const CCurveSamples& samples : emiter->curves.samples)
                EXPECT_FLOAT_EQ(samples.parameter, 0.05f);
        }
        CMeshCache::Release(second);
        CMeshCache::Release(first);
    }
    CParticlesEmiter* fire = LoadEmiterText(MakeEmiterText("fire"), "fire");
    ASSERT_NE(fire, nullptr);
    EXPECT_TRUE(fire->GetInfo().m_bEndlessEmitter);
    EXPECT_FALSE(fire->IsTrail());
    CMeshCache::Release(fire);
    CParticlesEmiter* sparks = LoadEmiterText(MakeEmiterText("sparks"), "sparks");
    ASSERT_NE(sparks, nullptr);
    // Three runs of 10 steps with two pauses of 5.
    EXPECT_EQ(sparks->GetInfo().m_emitTicks, 40);
    CMeshCache::Release(sparks);
}
