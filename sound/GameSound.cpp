/*
 * Runs the game's sound for each step: it places the listener, walks the map squares around it,
 * plays what the objects there asked for, and steers the rain and wind loops. GameSoundStepNow
 * gathers view, weather and world into a scene; GameSoundStepScene does the work and then hands
 * over to the sound layer's own step. The play functions take a variant from a sound set, scale it
 * by the volume settings and pass a request on. The listener's level must be set before the walk,
 * since objects on other levels are passed over, and the ambient state remembers between steps
 * which loops run and how loud.
 */
#include "sound/GameSound.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CTimerTable.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "core/MessageBox.h"
#include "core/TraceLog.h"
#include "graphics/camera/CCamera.h"
#include "graphics/camera/CProjection.h"
#include "objects/CActive.h"
#include "objects/CMapObject.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "platform/audio/OfflineAudioOutput.h"
#include "platform/audio/SoundDevice.h"
#include "platform/audio/SoundMixer.h"
#include "players/Exploration.h"
#include "sound/CSoundSets.h"
#include "sound/CWavePack.h"
#include "sound/DXSound.h"
#include "sound/Music.h"
#include "sound/SoundLooped.h"
#include "sound/SoundPlay.h"
#include "sound/SoundSettings.h"
#include "sound/SoundTimers.h"
#include "sound/WAVESound.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

// A square is 4 by 4 cells, so a cell coordinate shifted right by this gives its square: cell 13
// lies in square 3.
constexpr int32_t SquareShift = 2;
// Neither 0 (the surface) nor 1 (the tunnels); the listener's level holds it while there is no
// scene to hear.
constexpr int32_t NoListener = 10;
// Game states above the network game have no world to hear.
constexpr int32_t LastGameState = GameStateEditor;
// The top two bits of the interface's flag word: the game cameras are suspended.
constexpr uint32_t CamerasSuspended = 0xC0000000u;
// How far a loop's volume moves in one step, so that loops swell and fade instead of jumping.
constexpr int32_t LoopStep = 3;
// The faster fade for rain that may no longer be heard, for instance after the view went into the
// tunnels. A volume of 60 is gone after 12 steps.
constexpr int32_t RainFadeStep = 5;
constexpr int32_t MaxRainTarget = 127;
constexpr uint32_t GameSoundSoundPass = 1;

// Indexed by volume kind, so the order must follow the kinds' numbers. If the number of kinds
// grows without a value here, the new entry is 0, which is silence.
const int32_t DefaultVolumes[SoundSettingsState::KindCount] = {255, 255, 128, 64, 255, 255, 255, 255, 255, 220};

// The square lists, kept from step to step.
std::vector<int32_t>& SquaresX()
{
    static std::vector<int32_t> list;
    return list;
}

// Runs parallel to SquaresX: entry i of both lists together names one square, so they must be
// filled and cleared together.
std::vector<int32_t>& SquaresY()
{
    static std::vector<int32_t> list;
    return list;
}

bool DeviceUp()
{
    return (DXSoundState().m_dwFlags & DXSoundFlags::Up) != 0;
}

int32_t Volume(int32_t kind)
{
    return GetSoundVolume(kind);
}

// Answers null for a null set and for a set of another class, so callers need only the one test.
CGameSoundSet* OwnSet(const CSoundSet* set)
{
    return dynamic_cast<CGameSoundSet*>(const_cast<CSoundSet*>(set));
}

// Null covers each way of having nothing to play: no set, a set of another class, or a slot
// outside 0..count-1.
CWavePack* SlotPack(const CSoundSet* set, int32_t slot)
{
    CGameSoundSet* own = OwnSet(set);
    if (own == nullptr || slot < 0 || slot >= own->GetCount())
        return nullptr;
    return own->GetPack(slot);
}

void TakePick(SoundRequestOptions& request, CWavePack* pack, const SWavePick& pick)
{
    request.variant = pack;
    // The extra value sits from bit 8 upwards, above the priority: priority 5 with extra 2 gives
    // 0x205.
    request.priority = static_cast<uint32_t>(pick.priority) | static_cast<uint32_t>(pick.extra) << 8;
    request.minDistance = static_cast<int32_t>(pick.minDistance);
    request.maxDistance = static_cast<int32_t>(pick.maxDistance);
    request.flags = static_cast<int32_t>(pick.flags);
}

// The units' volume, 0 while effects are off.
int32_t HeardUnitsVolume()
{
    return SoundEffectsEnabled() == 0 ? 0 : Volume(VolumeKind::Units);
}

// A units' volume scaled by the picked variant's percentage.
int32_t PickedVolume(int32_t units, const SWavePick& pick)
{
    // Multiplies before dividing, since whole-number division of the percentage first would turn
    // anything below 100 into 0. A volume of 200 at 75 percent gives 150.
    return units * static_cast<int32_t>(pick.volume) / 100;
}

// A one-shot request of a picked variant, heard at the given gains.
SoundPlayParams PickedRequest(CWavePack* pack, const SWavePick& pick, CWave* wave, CGeneric* source, int32_t left,
                              int32_t right, int32_t volume, int32_t kind)
{
    SoundPlayParams request;
    TakePick(request, pack, pick);
    request.source = source;
    request.wave = wave;
    request.leftVolume = left;
    request.rightVolume = right;
    request.volume = volume;
    request.kind = kind;
    return request;
}

// Stops and drops the normal sounds that match, last first (the removal hook is told each index).
template <typename Match>
void EndNormalSoundsIf(Match matches)
{
    SDXSoundState& state = DXSoundState();
    // Going backwards, an erase moves only entries that were already looked at, so none is skipped
    // and the index stays right.
    for (size_t i = state.normalSounds.size(); i-- > 0;)
    {
        WAVESound* sound = state.normalSounds[i];
        if (!matches(*sound))
            continue;
        sound->Stop();
        // Stopping may only have gathered a buffer change. It is carried out now, because the
        // release below may take the buffer with it.
        DXSoundApplyChanges();
        // Called before the erase, while the index still names this sound in the list.
        if (state.removeHook != nullptr)
            state.removeHook(static_cast<int32_t>(i));
        state.normalSounds.erase(state.normalSounds.begin() + static_cast<std::ptrdiff_t>(i));
        sound->Release();
    }
}

// A gain of 1 gives 255 and 0.5 gives 128 (127.5 rounded up); values outside 0..1 are clamped
// first.
int32_t ToGain(float gain)
{
    // Rounded half away from zero; the gain is not negative.
    return static_cast<int32_t>(std::clamp(gain, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void StopLoop(WAVESound* loop)
{
    if (loop != nullptr)
        loop->Stop();
}

void StopAmbientLoops()
{
    SDXSoundState& state = DXSoundState();
    StopLoop(state.rain);
    StopLoop(state.wind);
}

// Has the signature of a scene's gain function, so it can fill in for a scene that brings none.
void DefaultEarGains(float x, float y, float z, float& left, float& right)
{
    CProjection::GetEarVolumes(x, y, z, left, right);
}

// The gains of an object's place for the two ears (0..255), worked out when the object first has something to play.
class CObjectGains
{
public:
    // Keeps references, not copies: the scene and the position must outlive this object.
    CObjectGains(const SGameSoundScene& scene, const CShort3& at) : m_scene(scene), m_at(at) {}
    int32_t Left()
    {
        Take();
        return m_left;
    }
    int32_t Right()
    {
        Take();
        return m_right;
    }

private:
    void Take()
    {
        if (m_taken)
            return;
        m_taken = true;
        float left = 0.0f;
        float right = 0.0f;
        // Coordinates are stored in 1/256 units. The unsigned cast keeps the upper half of the map
        // positive: 0x8080 reads as 128.5 instead of a negative place. Of the height only the low
        // 13 bits count, so it stays below 32.
        m_scene.earGains(static_cast<float>(static_cast<uint16_t>(m_at.x)) / 256.0f,
                         static_cast<float>(static_cast<uint16_t>(m_at.y)) / 256.0f,
                         static_cast<float>(m_at.z & 0x1FFF) / 256.0f, left, right);
        m_left = ToGain(left);
        m_right = ToGain(right);
    }

    const SGameSoundScene& m_scene;
    const CShort3& m_at;
    bool m_taken = false;
    int32_t m_left = 0;
    int32_t m_right = 0;
};

// The event sounds an object asked for since the last step, heard at the position's place.
void PlayTakenEvents(CGeneric* object, CGeneric* position, CObjectGains& gains)
{
    if (const uint8_t flags = object->TakeStateFlags(); flags != 0)
        PlayObjectEventSounds(object, position, flags, gains.Left(), gains.Right());
}

// The pending voice of an active object.
void PlayActiveSounds(CGeneric* object, CObjectGains& gains)
{
    // The class id alone does not make an object of the class (scene objects borrow ids): the cast checks.
    auto* active = dynamic_cast<CActive*>(object);
    if (active == nullptr || active->GetPendingVoice() == CActive::NoVoice)
        return;
    const int32_t voice = active->TakePendingVoice();
    // Any other negative voice has been taken by now and is dropped without a sound.
    if (voice >= 0)
        PlayUnitStateSound(object, voice, gains.Left(), gains.Right());
}

// Plays one object's sounds if it is a map object on the listener's level that the scene's mask
// can see. Otherwise it returns before taking anything, so this step leaves the object's requests
// untouched.
void HearObject(CGeneric* object, const SGameSoundScene& scene)
{
    CMapObject* map = object->AsMapObject();
    if (map == nullptr || object->GetPosition().GetLevel() != SoundListenerLevel ||
        map->IsSeenBy(scene.visibleMask) == 0)
        return;
    // One set of gains serves the object, its tower and all it carries, so the ear volumes are
    // worked out at most once per object.
    CObjectGains gains(scene, object->GetPosition());
    PlayTakenEvents(object, object, gains);
    const uint32_t classId = object->GetClassId();
    if (IsA(classId, ClassIds::Active))
    {
        PlayActiveSounds(object, gains);
        if (IsA(classId, ClassIds::Building))
        {
            // A building's tower unit has a pending voice of its own, which is heard with the
            // building's gains.
            auto* building = dynamic_cast<CBuilding*>(object);
            CGeneric* tower = building != nullptr ? building->GetTowerUnit() : nullptr;
            if (tower != nullptr)
                PlayActiveSounds(tower, gains);
        }
    }
    // What the object carries sounds at the object.
    const int32_t carried = object->GetEquipmentCount();
    for (int32_t i = 0; i < carried; ++i)
    {
        CGeneric* item = object->GetEquipment(i);
        if (item == nullptr)
            continue;
        PlayTakenEvents(item, object, gains);
        // Goes two levels deep: the carried items and the parts those items carry. Both are heard
        // at the carrying object's place, not at their own.
        const int32_t inner = item->GetEquipmentCount();
        for (int32_t j = 0; j < inner; ++j)
        {
            CGeneric* part = item->GetEquipment(j);
            if (part != nullptr)
                PlayTakenEvents(part, object, gains);
        }
    }
}

// Moves the rain loop one step. With rain overhead it starts silently and then follows the target;
// with no rain over the walked squares it fades by LoopStep; when rain cannot be heard at all it
// fades by RainFadeStep. The playing flag, not the device, decides which case applies.
void StepRainLoop(const SGameSoundScene& scene, int64_t rainSum, int64_t squares)
{
    SDXSoundState& state = DXSoundState();
    SGameSoundAmbient& ambient = GameSoundAmbient();
    WAVESound* rain = state.rain;
    const int32_t general = Volume(VolumeKind::General);
    const int32_t environment = Volume(VolumeKind::Environment);
    const bool playing = (ambient.loopFlags & RainLoopPlaying) != 0;
    // Also works without a rain sound, so the flag and the volume are reset even if the loop is
    // gone.
    const auto stopRain = [&]
    {
        StopLoop(rain);
        ambient.rainVolume = 0;
        ambient.loopFlags &= ~RainLoopPlaying;
    };
    if (rain != nullptr && SoundListenerLevel == 0 && scene.hasRain != 0 && environment > 0)
    {
        const int32_t target = GameSoundRainTarget(rainSum, squares);
        if (target > 0 && !playing)
        {
            // The loop starts at volume 0 and first gets louder in the next step, which avoids a
            // sudden burst.
            ambient.rainVolume = 0;
            rain->SetVolumeLevel(0);
            rain->Play(SoundPlayLooping);
            ambient.loopFlags |= RainLoopPlaying;
        }
        else if (target > 0)
        {
            // Both sides are cut to multiples of 128, so that small differences do not count. With
            // general 200, environment 128 and target 100, the wanted value is 10000, cut to 9984.
            // The volume climbs by 3 until 102 gives 10112, then drops to 99 (9856), and keeps
            // swinging between the two, since equality also counts as a step down.
            const int32_t have = (general * ambient.rainVolume / 2) & ~0x7F;
            const int32_t want = (target * (general * environment / 256)) & ~0x7F;
            ambient.rainVolume += have < want ? LoopStep : -LoopStep;
            ambient.rainVolume = std::clamp(ambient.rainVolume, 0, environment);
            // Moves the loop farther off as the eye rises, so that rain grows fainter from high
            // up. The wind uses half the eye's height, eight times this distance.
            rain->SetPosition3D(0.0f, -scene.eyeZ / 16.0f, 0.0f);
            rain->SetVolumeLevel(GameSoundDucked(general * ambient.rainVolume / 256));
        }
        else if (playing)
        {
            ambient.rainVolume -= LoopStep;
            if (ambient.rainVolume < 1)
                stopRain();
            else
                rain->SetVolumeLevel(general * ambient.rainVolume / 256);
        }
    }
    else if (playing)
    {
        ambient.rainVolume -= RainFadeStep;
        if (ambient.rainVolume < 1)
            stopRain();
        else if (rain != nullptr)
            rain->SetVolumeLevel(GameSoundDucked(general * ambient.rainVolume / 256));
    }
}

// Moves the wind loop one step. Unlike rain, it is cut at once in the tunnels. On the surface it
// swells by LoopStep and dies away by only 1 a step, so a gust's sound lingers.
void StepWindLoop(const SGameSoundScene& scene)
{
    SDXSoundState& state = DXSoundState();
    SGameSoundAmbient& ambient = GameSoundAmbient();
    WAVESound* wind = state.wind;
    if (SoundListenerLevel != 0)
    {
        if ((ambient.loopFlags & WindLoopPlaying) != 0)
            StopLoop(wind);
        // The volume can stay as it is, because the next start sets it to 0 itself.
        ambient.loopFlags &= ~WindLoopPlaying;
        return;
    }
    if (wind == nullptr)
        return;
    const int32_t general = Volume(VolumeKind::General);
    const bool playing = (ambient.loopFlags & WindLoopPlaying) != 0;
    if (GameSoundWindHeard(scene.windStrength))
    {
        if (!playing)
        {
            ambient.windVolume = 0;
            wind->SetVolumeLevel(0);
            wind->Play(SoundPlayLooping);
            ambient.loopFlags |= WindLoopPlaying;
            return;
        }
        // The environment setting is the ceiling. If the player lowers it while the wind blows,
        // the loop drops to it in this step instead of fading.
        ambient.windVolume = std::min(ambient.windVolume + LoopStep, Volume(VolumeKind::Environment));
        wind->SetPosition3D(0.0f, -scene.eyeZ / 2.0f, 0.0f);
        wind->SetVolumeLevel(GameSoundDucked(general * ambient.windVolume / 256));
    }
    else if (playing)
    {
        ambient.windVolume -= 1;
        if (ambient.windVolume > 0)
            wind->SetVolumeLevel(GameSoundDucked(general * ambient.windVolume / 256));
        else
        {
            ambient.windVolume = 0;
            wind->Stop();
            ambient.loopFlags &= ~WindLoopPlaying;
        }
    }
}

// Walks the squares in order and plays what their objects asked for; answers the rain sum.
int64_t HearSquares(const SGameSoundScene& scene)
{
    const std::vector<int32_t>& xs = SquaresX();
    const std::vector<int32_t>& ys = SquaresY();
    const CCellLayers& layers = CellLayers();
    int64_t rainSum = 0;
    for (size_t i = 0; i < xs.size(); ++i)
    {
        const int32_t bx = xs[i];
        const int32_t by = ys[i];
        // Entries of dead objects are passed over, not taken out: the grid is game state, and what this machine's
        // camera happens to walk must not change it.
        if (CGridBucket* bucket = GridBucket(bx, by))
        {
            for (int32_t e = 0; e < bucket->GetSize(); ++e)
            {
                auto* entry = static_cast<CGeneric*>((*bucket)[e]);
                // Empty slots and unlinked objects are both skipped; the index still moves on, as
                // nothing is removed.
                if (entry == nullptr || !entry->IsLinked())
                    continue;
                if (CGeneric* object = entry->GetMainObjectOnce(GameSoundSoundPass))
                    HearObject(object, scene);
            }
        }
        // Counted outside the bucket test, so squares without objects add their rain too. A
        // density of 10 adds 160.
        rainSum += 16 * static_cast<int64_t>(layers.cloudDensity[BlockIndex(bx, by)]);
    }
    return rainSum;
}

} // namespace

SGameSoundAmbient& GameSoundAmbient()
{
    static SGameSoundAmbient ambient;
    return ambient;
}

void ClearGameSoundAmbient()
{
    GameSoundAmbient() = SGameSoundAmbient();
    // The first reply after a start or a silence is not held back.
    GameSoundAmbient().stepCounter = ReplyStepGap;
}

// Lowers a level while the menu scene is up. The factor is in 1/256: a level of 200 with a factor
// of 128 becomes 100, and 256 would leave it unchanged.
int32_t GameSoundDucked(int32_t level)
{
    if (g_bMenuScene.load() != 0)
        return level * SoundSettings().duckingFactor / 256;
    return level;
}

void SetDefaultSoundVolumes()
{
    for (int32_t kind = 0; kind < SoundSettingsState::KindCount; ++kind)
        SetSoundVolume(kind, DefaultVolumes[kind]);
}

// Lists the squares in a spiral from the centre outwards, so that near objects are heard before
// far ones. The bounds are inclusive. From (5,5) it goes to (6,5), (6,6), (5,6), (4,6), (4,5),
// (4,4) and on to (5,4): each leg runs along x and then y, and the next is one longer and turns
// back.
void GameSoundSquareOrder(int32_t centreX, int32_t centreY, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                          int32_t radius, std::vector<int32_t>& xs, std::vector<int32_t>& ys)
{
    xs.clear();
    ys.clear();
    const auto inside = [&](int32_t x, int32_t y)
    {
        return x >= x0 && x <= x1 && y >= y0 && y <= y1;
    };
    int32_t x = centreX;
    int32_t y = centreY;
    // A centre outside the bounds is not listed, but the spiral still starts there and picks up
    // squares once it enters the bounds.
    if (inside(x, y))
    {
        xs.push_back(x);
        ys.push_back(y);
    }
    // Enough legs to close the block of radius / 4 squares on each side. A radius of 25 gives 6
    // squares and 13 legs; the first half of the last leg completes the 13 by 13 block.
    const int32_t legs = 2 * (radius / 4) + 1;
    for (int32_t s = 1; s <= legs; ++s)
    {
        // Odd legs go up in x and y, even legs go down.
        const int32_t d = (s & 1) != 0 ? 1 : -1;
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            for (int32_t k = 0; k < s; ++k)
            {
                (axis == 0 ? x : y) += d;
                if (inside(x, y))
                {
                    xs.push_back(x);
                    ys.push_back(y);
                }
            }
        }
    }
}

// Answers true when both lists are equally long and each square lies in the world's cell
// rectangle, whose right and bottom edges are exclusive. Otherwise it reports the error, saves the
// game, logs the lists and answers false. The tag needs at least four characters, since its fourth
// one chooses the save's description.
bool GameSoundCheckSquares(const CInt4& rect, const std::vector<int32_t>& xs, const std::vector<int32_t>& ys,
                           float listenerX, float listenerY, const char* tag)
{
    // Checked first, because the loop below reads both lists with one index.
    bool good = xs.size() == ys.size();
    for (size_t i = 0; good && i < xs.size(); ++i)
        good = xs[i] >= rect.left >> SquareShift && xs[i] < rect.right >> SquareShift &&
               ys[i] >= rect.top >> SquareShift && ys[i] < rect.bottom >> SquareShift;
    if (good)
        return true;
    CStr caption;
    caption.Format("GameSound %s error - inform TH", tag);
    ShowMessageBox("Error1", caption.c_str());
    CStr save;
    save.Format("GameSound%s.sav", tag);
    // The first check's save is described by its tag, the second's by its file name.
    const std::string description = tag[3] == 'a' ? std::string("GameSound") + tag : std::string(save.c_str());
    const std::u16string wide(description.begin(), description.end());
    CGame::SaveGame(save.c_str(), wide.c_str(), 0, 0, nullptr, 0);
    TraceLog("GameSound%s: %d, %d, %d, %d, %d, 0x%X, %d, 0x%X, %f, %f\n", tag, rect.left, rect.top, rect.right,
             rect.bottom, static_cast<int32_t>(xs.size()), 0u, static_cast<int32_t>(ys.size()), 0u,
             static_cast<double>(listenerX), static_cast<double>(listenerY));
    // The lists may differ in length here, so only the pairs that both have are logged.
    for (size_t i = 0; i < std::min(xs.size(), ys.size()); ++i)
        TraceLog("  %d, %d\n", xs[i], ys[i]);
    ShowMessageBox("Error2", caption.c_str());
    return false;
}

// Turns the rain sum into a target of 0..127. A density of 51 on each square adds 816 per square;
// divided by 255 that is 3.2, and times 12.8 it rounds to 41. An even density of 158 or more
// reaches the top.
int32_t GameSoundRainTarget(int64_t rainSum, int64_t squares)
{
    // Also keeps an empty walk from dividing by zero.
    if (squares <= 0 || rainSum <= 0)
        return 0;
    // The share of the walked squares under rain; heavy rain stays at the top instead of wrapping round.
    const double ratio = static_cast<double>(rainSum) / (static_cast<double>(squares) * 255.0);
    return static_cast<int32_t>(std::min<long>(std::lround(ratio * 12.8), MaxRainTarget));
}

// The wind is heard from a strength of about 4.5. The product is kept in long double because
// rounding it to float can move the border: for exactly 4.5 the float product would equal 0.3f and
// no longer exceed it.
bool GameSoundWindHeard(float strength)
{
    const long double scaled = static_cast<long double>(strength) * static_cast<long double>(0.06666667f);
    return scaled > static_cast<long double>(0.3f);
}

// Each set bit of the flags is the slot to play in the object's sound set. Slots 0 to 3 play once,
// slots 4 to 7 become looped sounds; flags 0x21 play slot 0 once and loop slot 5. The sound is
// placed at the position, which for a carried item is its carrier. Bits beyond the set's count are
// ignored.
void PlayObjectEventSounds(CGeneric* object, CGeneric* position, uint32_t flags, int32_t left, int32_t right)
{
    if (SoundEffectsEnabled() == 0 || object == nullptr)
        return;
    CGameSoundSet* set = OwnSet(object->GetSoundSet());
    if (set == nullptr)
        return;
    constexpr int32_t percent = 100;
    const int32_t effects = Volume(VolumeKind::Effects);
    for (int32_t bit = 0; bit < 8; ++bit)
    {
        if ((flags & (1u << bit)) == 0 || bit >= set->GetCount())
            continue;
        CWavePack* pack = set->GetPack(bit);
        if (pack == nullptr)
            continue;
        SWavePick pick;
        CWave* wave = pack->PickVariant(pick, 0);
        if (wave == nullptr)
            continue;
        if (bit < 4)
        {
            SoundPlay(
                PickedRequest(pack, pick, wave, position, left, right, effects * percent / 100, SoundKind::Effect));
        }
        else
        {
            SoundPlayLoopedParams request;
            TakePick(request, pack, pick);
            request.source = position;
            // The owner is the object that asked, while the source is where it is heard; they
            // differ for carried items.
            request.owner = object;
            request.wave = wave;
            request.unused1 = percent;
            request.unused2 = percent;
            request.volume = percent * effects / 100;
            request.baseVolume = percent;
            SoundPlayLooped(request);
        }
    }
}

void PlayUnitStateSound(CGeneric* unit, int32_t slot, int32_t left, int32_t right)
{
    const int32_t units = HeardUnitsVolume();
    if (units == 0 || unit == nullptr)
        return;
    CWavePack* pack = SlotPack(unit->GetSoundSet(), slot);
    if (pack == nullptr)
        return;
    // Variant group 1 is for units at half their hit points or less. With a maximum of 75 the half
    // is 37, so 37 picks group 1 and 38 still picks group 0.
    const int32_t group = unit->GetHitPoints() <= unit->GetMaxHitPoints() / 2 ? 1 : 0;
    SWavePick pick;
    CWave* wave = pack->PickVariant(pick, group);
    if (wave == nullptr)
        return;
    SoundPlay(PickedRequest(pack, pick, wave, unit, left, right, PickedVolume(units, pick), SoundKind::Effect));
}

// Plays a unit's answer equally loud in both ears. Answers 1 without playing when units are muted
// or the last reply was fewer than ReplyStepGap steps ago. That gap is shared by all units, as
// there is one counter.
int32_t PlayUnitReply(CGeneric* source, const CSoundSet* set, int32_t slot, int32_t group)
{
    SGameSoundAmbient& ambient = GameSoundAmbient();
    const int32_t units = HeardUnitsVolume();
    if (units == 0 || ambient.stepCounter < ReplyStepGap)
        return 1;
    // Restarted before the wave is looked up, so a reply that finds no wave also holds back the
    // next ones.
    ambient.stepCounter = 0;
    // An earlier reply of the same source ends when a new one starts.
    EndNormalSoundsIf([source](const WAVESound& sound)
                      { return sound.m_pSource == source && sound.GetKind() == SoundKind::Reply; });
    CWavePack* pack = SlotPack(set, slot);
    SWavePick pick;
    CWave* wave = pack != nullptr ? pack->PickVariant(pick, group) : nullptr;
    const int32_t volume = PickedVolume(units, pick);
    return SoundPlay(PickedRequest(pack, pick, wave, source, volume, volume, volume, SoundKind::Reply));
}

// Plays an announcement with no source and the same volume in both ears; answers 1 if it finds
// nothing to play. Having no source, it is among the sounds that StopUnattachedSounds ends.
int32_t PlayPlayerAnnouncement(const CSoundSet* set, int32_t slot)
{
    const int32_t units = HeardUnitsVolume();
    if (units == 0)
        return 1;
    CWavePack* pack = SlotPack(set, slot);
    if (pack == nullptr)
        return 1;
    SWavePick pick;
    CWave* wave = pack->PickVariant(pick, 0);
    const int32_t volume = PickedVolume(units, pick);
    return SoundPlay(PickedRequest(pack, pick, wave, nullptr, volume, volume, volume, SoundKind::Effect));
}

int32_t PlayTalkWave(const CSoundSet* set, int32_t slot, int32_t record, int32_t startMs, int32_t left, int32_t right,
                     int32_t hold)
{
    const int32_t units = HeardUnitsVolume();
    if (units == 0)
        return 1;
    CWavePack* pack = SlotPack(set, slot);
    if (pack == nullptr || record < 0)
        return 1;
    SWavePick pick;
    // The caller names the exact record, so that the spoken line fits the talk.
    CWave* wave = pack->GetVariant(pick, static_cast<uint32_t>(record), 0);
    if (wave == nullptr)
        return 1;
    // No source is set, so the speech check in GameSoundUpdateHook lets this line play out.
    SoundPlayParams request =
        PickedRequest(pack, pick, wave, nullptr, left, right, PickedVolume(units, pick), SoundKind::Speech);
    request.startOffsetMs = startMs;
    request.hold = hold;
    return SoundPlay(request);
}

void GameSoundStopAll()
{
    if (!DeviceUp())
        return;
    StopAmbientLoops();
    StopAllBuffers();
    // Forgets the loops' playing flags after they were stopped. With the flags left set, the next
    // scene would take the loops for running and not start them again.
    ClearGameSoundAmbient();
}

void StopUnattachedSounds()
{
    if (!DeviceUp())
        return;
    EndNormalSoundsIf([](const WAVESound& sound) { return sound.m_pSource == nullptr; });
}

void GameSoundUpdateHook(int32_t argument)
{
    // This hook replaces the default one, so it has to run the normal sounds' update itself.
    DXSoundDefaultStepHook(argument);
    // Speech of a unit that is gone or has stopped talking ends; talk lines without a speaker play out.
    EndNormalSoundsIf(
        [](const WAVESound& sound)
        {
            if (sound.GetKind() != SoundKind::Speech || sound.m_pSource == nullptr)
                return false;
            CMoveable* speaker = sound.m_pSource->AsMoveable();
            return !IsSourceAlive(sound.m_pSource) || speaker == nullptr ||
                   speaker->GetTalkGroup() == CMoveable::NoTalk;
        });
}

// Counts how often the playing sounds point to an object. A looped sound counts twice when the
// object is both its source and its owner.
int32_t GameSoundReferencesTo(const void* object)
{
    if (object == nullptr)
        return 0;
    const SDXSoundState& state = DXSoundState();
    int32_t count = 0;
    for (const WAVESound* sound : state.normalSounds)
        count += sound->m_pSource == object ? 1 : 0;
    for (const WAVESound* sound : state.loopedSounds)
        count += (sound->m_pSource == object ? 1 : 0) + (sound->m_pOwner == object ? 1 : 0);
    return count;
}

// Until this is called the default hook stays in place, and speech does not end with its speaker.
void GameSoundInstallHooks()
{
    DXSoundState().stepHook = &GameSoundUpdateHook;
}

// Runs one sound step; a null scene means there is no world to hear. While paused it returns
// early, without a sound step and without counting towards the reply gap.
void GameSoundStepScene(const SGameSoundScene* scene)
{
    CTimerScope timer(GetSoundTimers().gameSoundStep);
    SGameSoundAmbient& ambient = GameSoundAmbient();
    if (DXSoundIsPaused() != 0)
    {
        // Marks the loops as not playing, so that they start afresh from silence after the pause.
        ambient.loopFlags = 0;
        ambient.rainVolume = 0;
        ambient.windVolume = 0;
        return;
    }
    ++ambient.stepCounter;
    SoundListenerLevel = NoListener;
    if (scene == nullptr)
    {
        if (ambient.loopFlags != 0)
            StopAmbientLoops();
        ambient.loopFlags = 0;
    }
    else
    {
        SDXSoundState& state = DXSoundState();
        const CInt4& rect = scene->rect;
        // The listener stands between the eye and the point looked at, at half the eye's height over the ground.
        const float x = scene->eyeX + 0.3f * (scene->lookX - scene->eyeX);
        const float y = scene->eyeY + 0.3f * (scene->lookY - scene->eyeY);
        const auto eyeCellX = static_cast<int32_t>(scene->eyeX);
        const auto eyeCellY = static_cast<int32_t>(scene->eyeY);
        const float eyeHeight = scene->eyeZ * 256.0f;
        // The signs are tested on the floats because the casts cut towards zero: an eye at -0.5
        // would otherwise pass as cell 0. The height is then read only for a cell inside the
        // world.
        const bool overWorld = scene->eyeX >= 0.0f && scene->eyeY >= 0.0f && eyeCellX >= rect.left &&
                               eyeCellX < rect.right && eyeCellY >= rect.top && eyeCellY < rect.bottom;
        // Beyond the world's edge the eye's own height stands in for the ground, which puts the
        // listener at eye height. Over ground 512 with the eye at 2048 it stands at 1280.
        const float ground =
            overWorld ? static_cast<float>(CellLayers().height[CellIndex(eyeCellX, eyeCellY)]) : eyeHeight;
        state.listenerX = x * 256.0f;
        state.listenerY = y * 256.0f;
        state.listenerZ = ground + 0.5f * (eyeHeight - ground);
        state.listenerHeading = scene->heading;

        const int32_t radius = state.audibleRadius;
        const auto cx = static_cast<int32_t>(std::lround(x));
        const auto cy = static_cast<int32_t>(std::lround(y));
        // Clamps in cells before changing to squares, with the exclusive right edge less one. In a
        // world of 0..128, centre 120 and radius 25 give 145, clamped to 127, so square 31 is the
        // last. The rectangle must not be empty, or the clamp's bounds would be the wrong way
        // round.
        const int32_t x0 = std::clamp(cx - radius, rect.left, rect.right - 1) >> SquareShift;
        const int32_t x1 = std::clamp(cx + radius, rect.left, rect.right - 1) >> SquareShift;
        const int32_t y0 = std::clamp(cy - radius, rect.top, rect.bottom - 1) >> SquareShift;
        const int32_t y1 = std::clamp(cy + radius, rect.top, rect.bottom - 1) >> SquareShift;
        // Set before the walk, because HearObject compares each object's level with it.
        SoundListenerLevel = scene->tunnel != 0 ? 1 : 0;
        std::vector<int32_t>& xs = SquaresX();
        std::vector<int32_t>& ys = SquaresY();
        GameSoundSquareOrder(cx >> SquareShift, cy >> SquareShift, x0, x1, y0, y1, radius, xs, ys);
        GameSoundCheckSquares(rect, xs, ys, x, y, "418a");
        // A copy, so that the gain function can be filled in without changing the caller's scene.
        SGameSoundScene heard = *scene;
        if (heard.earGains == nullptr)
            heard.earGains = &DefaultEarGains;
        ++SoundService().m_passCounter;
        const int64_t rainSum = HearSquares(heard);
        // Checked again after the walk, before the list's length is used as the number of squares
        // for the rain.
        GameSoundCheckSquares(rect, xs, ys, x, y, "418b");
        StepRainLoop(heard, rainSum, static_cast<int64_t>(xs.size()));
        StepWindLoop(heard);
        xs.clear();
        ys.clear();
    }
    // Also reached without a scene, so sounds that are already playing are still updated. Without
    // a device the walk above still takes the objects' requests, so they do not pile up.
    if (DeviceUp())
        DXSoundStep();
}

void GameSoundStepNow()
{
    CW* world = CGame::GetCurrentWorld();
    const int32_t state = g_nGameState.load();
    const CCamera* camera = CProjection::GetViewCamera(-1);
    // Each of these means there is nothing to hear: a state without a world, a world that is in no
    // slot, suspended cameras or no view camera. The step still runs with a null scene, which
    // stops the rain and wind.
    if (state > LastGameState || world == nullptr || CGame::FindWorldSlot(world) < 0 ||
        (InterfaceFlags() & CamerasSuspended) != 0 || camera == nullptr)
    {
        GameSoundStepScene(nullptr);
        return;
    }
    SGameSoundScene scene;
    CProjection::GetEyePos(scene.eyeX, scene.eyeY, scene.eyeZ);
    scene.lookX = camera->x;
    scene.lookY = camera->y;
    scene.tunnel = camera->tunnel;
    scene.heading = static_cast<uint8_t>(camera->yawByte);
    scene.rect = world->GetCellRect();
    scene.hasRain = world->HasWeatherEffect();
    scene.windStrength = world->GetWind().length;
    scene.visibleMask = GetLocalPlayerMask();
    scene.gamePaused = IsGamePaused();
    scene.earGains = &DefaultEarGains;
    GameSoundStepScene(&scene);
}

// Renders one game step's worth of sound when the output is offline and sound follows game time;
// otherwise it does nothing.
void GameSoundAdvanceGameTime()
{
    SDXSoundState& state = DXSoundState();
    if (SoundSettings().gameTimeAudio == 0 || state.device == nullptr)
        return;
    auto* offline = dynamic_cast<platform::OfflineAudioOutput*>(&state.device->GetOutput());
    if (offline == nullptr || !offline->IsOpen())
        return;
    // The music thread only wakes; its work follows the mixed time.
    MusicSetManualWakeUps(true);
    // Carries the part of a frame left over to the next step, so that no time is lost. At 44100
    // frames and 16 steps a second a step is worth 2756.25 frames: three steps render 2756 and the
    // fourth 2757.
    static int64_t owed = 0;
    constexpr int32_t WakeUpsPerSecond = 200;
    // At least 1, since it is divided by below.
    const int64_t rate = std::max<int64_t>(g_nGameRate.load(), 1);
    const int64_t outputRate = state.device->GetMixer()->GetOutputRate();
    owed += outputRate;
    int64_t frames = owed / rate;
    owed %= rate;
    // One music wake-up's share of frames, 5 ms. At 44100 it is 220 frames, so a step of 2756
    // frames takes 12 full chunks and one of 116, with a wake-up after each.
    const int64_t chunk = std::max<int64_t>(outputRate / WakeUpsPerSecond, 1);
    while (frames > 0)
    {
        const int64_t now = std::min(frames, chunk);
        offline->Render(static_cast<int32_t>(now));
        MusicWakeUp();
        frames -= now;
    }
}
