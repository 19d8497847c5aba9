// The graphics set-up: the settings it reads and writes, and what it resets.
#include "core/CSettingsKey.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/particles/ParticleQuality.h"
#include "graphics/setup/QualitySettings.h"
#include "tests/graphics/GraphicsFixture.h"

namespace graphicstest
{
namespace
{

// An empty fixture of its own: each test starts with a new temporary settings folder, one listed
// adapter and no device until Start or GraphSetup makes one.
class GraphSetupTest : public RecordingGraphics
{
};

TEST_F(GraphSetupTest, FirstStartWritesEveryDefault)
{
    // Start returns 0 when the adapter isn't found or the set-up fails; the state checked below
    // would then say nothing, so the test stops here.
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(UserDword("Processor", "Katmai"), 1u);
    EXPECT_EQ(UserDword("Graphics", "GammaCorrection"), 1u);
    EXPECT_EQ(UserDword("Graphics\\Textures", "ManualAdjust"), 0u);
    // UserDword gives nullopt for a value that was not stored. The first start records the
    // ManualAdjust switch as 0 but leaves the offsets themselves unwritten.
    EXPECT_EQ(UserDword("Graphics\\Textures", "AdjustXYLeft"), std::nullopt);
    const std::pair<const char*, uint32_t> quality[] = {
        {"Antialiasing", 0},     {"TextureQuality", 1},  {"ObjectsQuality", 2}, {"ShadowsType", 2},
        {"ParticlesQuality", 2}, {"RainSnowEffects", 1}, {"WaterFoam", 1},      {"Reflections", 1},
        {"TreeAnimation", 1},    {"CloudsShadows", 1}};
    for (const auto& [name, value] : quality)
        EXPECT_EQ(UserDword("Graphics\\Direct3D", name), value) << name;
    const GraphSetupState& s = GraphSetupData();
    // Calibration is pending because ManualAdjust is 0; the next test stores 1 and expects 0 here.
    EXPECT_EQ(s.calibrationPending, 1);
    EXPECT_EQ(s.deviceKind, 3);
    EXPECT_EQ(s.screenWidth, 640u);
    EXPECT_EQ(Screen().collected.size(), 50000u);
    EXPECT_EQ(Screen().clip.GetSize(), 50000);
    EXPECT_EQ(Screen().vertices.GetSize(), 50000);
    // Three vertices for each of the 50000 entries of the other lists.
    EXPECT_EQ(Screen().collectedVertices.GetSize(), 150000);
    EXPECT_EQ(Screen().staging.GetSize(), 50000);
    EXPECT_EQ(ParticlesGetBudget(), 1500);
    EXPECT_EQ(GraphDriver.GraphTransformMesh, &GraphTransformMeshView);
    EXPECT_EQ(s.sun[0], 0.5f);
    EXPECT_EQ(s.lightDirection[2], 1.7f);
}

// The stored integers are divided by 256 and cut towards zero: 300 gives 1, 255 gives 0 and 512
// gives exactly 2. The pair 255 and 512 pins the divisor, as 255 or less would turn 255 into 1 and
// more than 256 would turn 512 into 1.
TEST_F(GraphSetupTest, ManualAdjustmentsDropTheRemainder)
{
    CSettingsKey textures(CSettingsKey::Root(), "Graphics\\Textures");
    textures.SetDword("ManualAdjust", 1);
    textures.SetInt("AdjustXYLeft", 300);
    // A negative value tells cutting from rounding down: -300 / 256 is about -1.17, which must
    // become -1 and not -2.
    textures.SetInt("AdjustXYRight", -300);
    textures.SetInt("AdjustUVLeft", 255);
    textures.SetInt("AdjustBluredUVRight", 512);
    ASSERT_EQ(Start(), 1);
    const GraphSetupState& s = GraphSetupData();
    EXPECT_EQ(s.calibrationPending, 0);
    EXPECT_EQ(s.adjust[AdjustXYLeft], 1.0f);
    EXPECT_EQ(s.adjust[AdjustXYRight], -1.0f);
    EXPECT_EQ(s.adjust[AdjustUVLeft], 0.0f);
    // AdjustUVRight was never stored, so this also covers the fallback of a missing value.
    EXPECT_EQ(s.adjust[AdjustUVRight], 0.0f);
    EXPECT_EQ(s.adjust[AdjustBluredUVRight], 2.0f);
}

TEST_F(GraphSetupTest, QualityValuesTakeEffect)
{
    struct Case
    {
        uint32_t textureQuality;
        uint32_t particles;
        int32_t reduction;
        int32_t budget;
    };
    // The reduction doesn't follow the quality in order: 0 and 2 both give 1, and only 1 gives 0.
    // The particle budget does rise with its setting.
    for (const Case& c : {Case{0, 0, 1, 400}, Case{1, 1, 0, 700}, Case{2, 2, 1, 1500}})
    {
        CSettingsKey key(CSettingsKey::Root(), "Graphics\\Direct3D");
        key.SetDword("TextureQuality", c.textureQuality);
        key.SetDword("ParticlesQuality", c.particles);
        key.SetDword("RainSnowEffects", 0);
        ReadQualitySettings();
        EXPECT_EQ(GetQualityEffects().textureReduction, c.reduction) << c.textureQuality;
        EXPECT_EQ(ParticlesGetBudget(), c.budget);
        // One stored value, RainSnowEffects, switches both effects.
        EXPECT_EQ(GetQualityEffects().rain, 0);
        EXPECT_EQ(GetQualityEffects().snow, 0);
    }
}

TEST_F(GraphSetupTest, StoringQualityKeepsShadowsThatAreOn)
{
    struct Case
    {
        int32_t before;
        int32_t stored;
        int32_t after;
    };
    // A positive value given while shadows are on (2, or a negative type) keeps the current type.
    for (const Case& c : {Case{2, 1, 2}, Case{0, 1, 2}, Case{2, 0, 0}, Case{2, -1, -1}, Case{-1, 3, -1}})
    {
        QualitySettings settings = GetDefaultQualitySettings();
        // Shadows are turned off first so that c.before can take hold. The third case leaves type
        // 2 and the fourth -1; storing 2 straight over that -1 would keep -1, and the check of
        // c.before would fail.
        settings.shadowsType = 0;
        StoreQualitySettings(settings);
        settings.shadowsType = c.before;
        StoreQualitySettings(settings);
        ASSERT_EQ(GetQualitySettings().shadowsType, c.before);
        settings.shadowsType = c.stored;
        // Changed together with the shadow type, to show that keeping the old type doesn't hold
        // back the other settings.
        settings.cloudsShadows = 0;
        StoreQualitySettings(settings);
        EXPECT_EQ(GetQualitySettings().shadowsType, c.after) << c.before << " " << c.stored;
        // The stored value is the type in force, not the one asked for; -1 is kept as the DWORD
        // 0xFFFFFFFF.
        EXPECT_EQ(UserDword("Graphics\\Direct3D", "ShadowsType"), static_cast<uint32_t>(c.after));
        EXPECT_EQ(UserDword("Graphics\\Direct3D", "CloudsShadows"), 0u);
    }
    const QualitySettings defaults = GetDefaultQualitySettings();
    EXPECT_EQ(defaults, (QualitySettings{0, 1, 2, 2, 2, 1, 1, 1, 1, 1}));
}

TEST_F(GraphSetupTest, WrongKindFailsBeforeAnyDeviceWork)
{
    AdapterList()[0]->m_kind = 1;
    EXPECT_EQ(GraphSetup(0, nullptr, nullptr, 0), 0);
    // The fixture sets s_device to null and only the backend's create function fills it, so null
    // means that no device was asked for.
    EXPECT_EQ(s_device, nullptr);
    EXPECT_EQ(GraphSetupData().deviceKind, 0);
    // The caches, the mesh transform and the lighting are reset all the same.
    EXPECT_EQ(GraphDriver.GraphTransformMesh, &GraphTransformMeshView);
    EXPECT_EQ(GraphSetupData().textureCache[0], -1);
    EXPECT_EQ(GraphSetupData().stateCache[1], -2);
    // Index 5 lies beyond the single adapter entry.
    EXPECT_EQ(GraphSetup(5, nullptr, nullptr, 0), 0);
}

TEST_F(GraphSetupTest, MeshTransformChoice)
{
    ASSERT_EQ(Start(), 1);
    // The order of the rows matters: 7 leaves the timed entry in place, so the second 1 has to
    // switch back, and -1 then runs with the view entry already set.
    const std::pair<int32_t, decltype(GraphDriver.GraphTransformMesh)> cases[] = {
        {0, &GraphTransformMeshTimed}, {1, &GraphTransformMeshView}, {2, &GraphTransformMeshTimed},
        {7, &GraphTransformMeshTimed}, {1, &GraphTransformMeshView}, {-1, &GraphTransformMeshView}};
    for (const auto& [type, entry] : cases)
    {
        GraphSelectMeshTransform(type);
        EXPECT_EQ(GraphDriver.GraphTransformMesh, entry) << type;
    }
}

TEST_F(GraphSetupTest, ModeChangeReleasesTheOldDeviceFirst)
{
    ASSERT_EQ(Start(), 1);
    // The counter isn't reset between tests, so only its difference from this point has a meaning.
    const int made = s_devicesMade;
    ASSERT_EQ(Start(800, 600), 1);
    EXPECT_EQ(s_devicesMade, made + 1);
    EXPECT_EQ(GraphSetupData().screenWidth, 800u);
    EXPECT_EQ(GraphDevice().screenWidth, 800);
    GraphRelease(1);
    EXPECT_EQ(GraphSetupData().deviceKind, 0);
    EXPECT_EQ(GetGfxDevice(), nullptr);
}

} // namespace
} // namespace graphicstest
