#pragma once

#include "core/CLinkObject.h"
#include "world/weather/CWeatherEffect.h"

#include <cstdint>
#include <cstddef>
#include <vector>

class CGeneric;
class CPlayer;
class CW;

// One request to the weather as the world's forwarders passed it on: its kind, its values in the order given, and
// the object it came from (or none). The developer console shows the last one.
struct SWeatherRequest
{
    enum : int32_t
    {
        None,
        Rain,
        Snow,
        Weather8,
        Storm,
        MeteorRain,
        Wind,
        RemoveCloud,
        Meteor,
    };
    static constexpr int32_t MaxValues = 11;
    int32_t kind = None;
    int32_t count = 0;
    int32_t values[MaxValues] = {};
    CGeneric* object = nullptr;
};

// A world's weather: rain and snow clouds that drift with the wind and paint the precipitation map (the cell
// layers' cloud density, one byte per block), lightning areas and meteor rains that strike at random points, and
// winds. Every draw that changes the game comes from random stream 2, so every peer computes the same weather.
// Stream form: the link flag word, the world as an object reference, the effect array (count, growth step, the
// records) and sixteen int32 values; the missile type lists are not saved but taken from the database again.
class CWorldWeather : public CLinkObject
{
public:
    static constexpr int32_t ValueCount = 16;
    // Ticks between repaints of the map while clouds overlap: with rain, and with snow only.
    static constexpr int32_t RainRedraw = 40;
    static constexpr int32_t SnowRedraw = 60;
    static constexpr int32_t StrikeUpdate = 20;

    CWorldWeather();

    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    void SetWorld(CW* world) { m_world = world; }
    CW* GetWorld() const { return m_world; }

    // Keeps a forwarded request for the developer console; 1.
    int32_t Request(int32_t kind, const int32_t* values, int32_t count, CGeneric* object);
    const SWeatherRequest& GetLastRequest() const { return m_last; }
    int32_t GetRequestCount() const { return m_requests; }

    // Starting effects. Positions and radii in cells; levels and powers 1..10; zero durations become 1. An id of -1
    // takes the next one. LightningArea answers the count of lightning areas, the others 1.
    int32_t StartRain(int32_t x, int32_t y, int32_t radius, int32_t fadeIn, int32_t full, int32_t fadeOut,
                      int32_t level, int32_t id = -1);
    int32_t StartSnow(int32_t x, int32_t y, int32_t radius, int32_t fadeIn, int32_t full, int32_t fadeOut,
                      int32_t level);
    int32_t StartLightningArea(int32_t x, int32_t y, int32_t radius, int32_t fadeIn, int32_t full, int32_t fadeOut,
                               int32_t level, int32_t power, int32_t missileType, CPlayer* owner, int32_t id = -1);
    // A rain cloud and a lightning area under one new id; answers the count of lightning areas.
    int32_t StartStorm(int32_t x, int32_t y, int32_t radius, int32_t fadeIn, int32_t full, int32_t fadeOut,
                       int32_t rainLevel, int32_t strikeLevel, int32_t power, int32_t missileType, CPlayer* owner);
    // A heading or elevation of -1 is drawn.
    int32_t StartMeteorRain(int32_t x, int32_t y, int32_t radius, int32_t fadeIn, int32_t full, int32_t fadeOut,
                            int32_t level, int32_t power, int32_t missileType, int32_t heading, int32_t elevation,
                            CPlayer* owner);
    int32_t StartWind(int32_t fadeIn, int32_t full, int32_t fadeOut, int32_t strength, int32_t direction);

    // One lightning bolt or one meteor at a cell; the level 0..10 picks the type from the list.
    void Lighting(int32_t x, int32_t y, int32_t level, CPlayer* owner);
    void Meteor(int32_t x, int32_t y, int32_t level, CPlayer* owner);

    // Fades the longest-lasting cloud or lightning area over the cell, with its storm partner.
    void RemoveCloud(int32_t x, int32_t y);
    // Fades every lightning area and meteor rain over the cell that is not friendly to the player (every one
    // without a player), with their partners.
    void RemoveHostileStorms(int32_t x, int32_t y, CPlayer* player);
    // 1 when a lightning area or meteor rain not friendly to the player covers the cell; ownerless ones count only
    // with the flag set.
    int32_t TestWeatherArea(int32_t x, int32_t y, CPlayer* player, int32_t flag) const;
    // The escape from the last such area (same rules) whose radius + margin - 4 reaches the cell: 1 and the point at
    // radius - 4 from its centre in the direction of the cell; else 0 and (0, 0).
    int32_t GetStormEscapePoint(int32_t x, int32_t y, int32_t margin, CPlayer* player, int32_t flag, int32_t& outX,
                                int32_t& outY) const;
    int32_t HasRain() const { return m_rainCount > 0 ? 1 : 0; }
    int32_t HasSnow() const { return m_snowCount > 0 ? 1 : 0; }
    int32_t IsSnowCovered(int32_t bx, int32_t by, int32_t flag) const;
    // While snow falls or objects are still covered (every 60 ticks): objects on level 0 of each block gain cover
    // from the block's snow, or lose 3 where it is thin. True when some object is covered.
    bool SnowCoverPass();
    int32_t GetSnowCoverFlag() const { return m_snowCovered; }

    // One world tick.
    void Step(uint32_t tickFlags);
    // Repaints the precipitation map from the clouds (after a load or a snapshot restore).
    void Rebuild();
    // Copies every record and value of another weather, its world and type lists included.
    void Assign(const CWorldWeather& other);

    int32_t GetEffectCount() const { return static_cast<int32_t>(m_effects.size()); }
    const CWeatherEffect& GetEffect(int32_t i) const { return m_effects[static_cast<size_t>(i)]; }
    CWeatherEffect& GetEffect(int32_t i) { return m_effects[static_cast<size_t>(i)]; }
    int32_t GetLightningAreaCount() const { return m_lightningCount; }
    int32_t GetMeteorRainCount() const { return m_meteorCount; }
    int32_t GetWindCount() const { return m_windCount; }
    int32_t IsOverlapping() const { return m_overlap; }
    int32_t GetJitterX() const { return m_jitterX; }
    int32_t GetJitterY() const { return m_jitterY; }
    // The strike types: a lightning and a meteor type of the database (its special-update links 3 and 4) and the
    // record counts of their categories (0: none). Taken at construction and after every load.
    int32_t GetLightningType() const { return m_lightningType; }
    int32_t GetLightningTypeCount() const { return m_lightningTypes; }
    int32_t GetMeteorType() const { return m_meteorType; }
    int32_t GetMeteorTypeCount() const { return m_meteorTypes; }
    void TakeTypeLists();

private:
    static constexpr int32_t LightningLink = 3;
    static constexpr int32_t MeteorLink = 4;

    // Where a bolt or meteor goes: the missile type, the target and the start.
    struct SStrike
    {
        int32_t meteor;
        int32_t type;
        int32_t x, y, z;
        int32_t startX, startY, startZ;
        CPlayer* owner;
    };

    CWeatherEffect& Append(uint8_t kind);
    int32_t NextId();
    void ClearMap();
    // The disc of a cloud on the map: added (clamped to 0..255) or set.
    void PaintDisc(int32_t bx, int32_t by, int32_t radius, int32_t value, bool add);
    void DriftAndPaint(CWeatherEffect& effect, bool repaint);
    void CheckOverlap();
    // Updates a record; false when it ended and was removed.
    bool Update(size_t index, float& sumX, float& sumY);
    void Strike(const CWeatherEffect& effect);
    void DropMeteor(const CWeatherEffect& effect);
    // Makes the missile: from the start towards the target, or at an object standing on a bolt's cell.
    void Launch(const SStrike& strike);
    // The type of a strike of a power step 0..10: of the given type's category, or of the list's for -1; the list's
    // own type when the index falls outside. -1, with one trace line per weather, when there is none.
    int32_t ChooseType(int32_t missileType, bool meteor, int32_t powerStep);
    void Jitter();
    void FadeWithPartner(size_t index);
    bool IsFriendly(const CWeatherEffect& effect, const CPlayer* player) const;
    // A lightning area or meteor rain that threatens the player: not friendly, and with an owner unless the flag
    // is set.
    bool Threatens(const CWeatherEffect& effect, const CPlayer* player, int32_t flag) const;

    CW* m_world = nullptr;
    std::vector<CWeatherEffect> m_effects;
    int32_t m_growBy = 0;
    int32_t m_nextId = 0;
    int32_t m_rainCount = 0;
    int32_t m_snowCount = 0;
    int32_t m_lightningCount = 0;
    int32_t m_meteorCount = 0;
    int32_t m_windCount = 0;
    int32_t m_overlap = 0;
    int32_t m_redrawPending = 0;
    int32_t m_redrawTimer = 0;
    int32_t m_snowCovered = 0;
    int32_t m_snowTimer = 60;
    int32_t m_windTimer = 0;
    int32_t m_jitterX = 0;
    int32_t m_jitterY = 0;
    int32_t m_jitterTimer = 20;
    int32_t m_reserved = -1;
    int32_t m_lightningType = -1;
    int32_t m_lightningTypes = 0;
    int32_t m_meteorType = -1;
    int32_t m_meteorTypes = 0;
    bool m_reportedNoType = false;
    // This tick repaints the map from every cloud.
    bool m_redrawTick = false;

    SWeatherRequest m_last;
    int32_t m_requests = 0;
};
