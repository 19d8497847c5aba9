#pragma once

#include <array>
#include <cstdint>

class CStream;

// The player's settings as a profile stores them: one block of 2,256 bytes, little-endian, every field at its fixed
// offset (floats as IEEE single precision). Bytes no field covers are 0 in a captured block.
class CSettingsBlock
{
public:
    static constexpr int32_t Size = 2256;
    static constexpr int32_t KeyBindingCount = 197;
    static constexpr int32_t InterfaceSetSize = 256;
    static constexpr int32_t QualityCount = 10;
    static constexpr int32_t VolumeCount = 6;
    static constexpr int32_t ReservedSize = 256;
    using Bytes = std::array<uint8_t, Size>;

    struct KeyBinding
    {
        int32_t key = 0;
        int32_t modifier = 0;
        bool operator==(const KeyBinding&) const = default;
    };

    // Every field 0, the interface set name empty.
    void Clear();

    Bytes ToBytes() const;
    // The interface set name is always terminated within its 256 bytes.
    void FromBytes(const Bytes& bytes);

    // 1 when all 2,256 bytes were read or written and the stream's state stayed good, else 0.
    int32_t Read(CStream& stream);
    int32_t Write(CStream& stream) const;

    bool operator==(const CSettingsBlock&) const = default;

    float mouseScroll = 0.0f;
    float keyboardScroll = 0.0f;
    float sensitivity = 0.0f;
    int32_t reverseMouse = 0;
    int32_t talkTooltips = 0;
    int32_t interfaceTooltips = 0;
    int32_t showUnitsListDialog = 0;
    int32_t autoZoom = 0;
    int32_t autosaveInterval = 0;
    int32_t gameRate = 0;
    int32_t rpgInventoryNoAutoBuySold = 0;
    std::array<char, InterfaceSetSize> interfaceSet{};
    std::array<KeyBinding, KeyBindingCount> keys{};
    int32_t screenWidth = 0;
    int32_t screenWidthAgain = 0;
    int32_t bitDepth = 0;
    int32_t refreshRate = 0;
    // Antialiasing, TextureQuality, ObjectsQuality, ShadowsType, ParticlesQuality, RainSnowEffects, WaterFoam,
    // Reflections, TreeAnimation, CloudsShadows.
    std::array<int32_t, QualityCount> quality{};
    float tunnelAmbient = 0.0f;
    std::array<float, 3> gamma{};
    // Sound kinds 0, 1, 4, 5, 8 and 9.
    std::array<int32_t, VolumeCount> volumes{};
    // 0: music off.
    int32_t musicTrackType = 0;
    int32_t swapChannels = 0;
    int32_t useNetVoice = 0;
    int32_t reduceMouseLag = 0;
    int32_t mouseButtonsSwapped = 0;
    int32_t networkAutosave = 0;
    int32_t rpgDepotNoAuto = 0;
    std::array<uint8_t, ReservedSize> reserved{};
};
