#pragma once

#include <cstdint>

class CGeneric;
class CW;

// One request to the weather: its kind, its values in the order given, and the object it came from (or none).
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

// A world's weather: rain, snow, storms, wind and clouds. Least form: it knows its world, takes requests and keeps
// the last one with the number taken.
class CWorldWeather
{
public:
    void SetWorld(CW* world) { m_world = world; }
    CW* GetWorld() const { return m_world; }

    // Takes a request of a kind with count values (at most SWeatherRequest::MaxValues are kept); 1.
    int32_t Request(int32_t kind, const int32_t* values, int32_t count, CGeneric* object);
    // Once per world tick (the weather's own course comes with its effects).
    void Step(uint32_t) {}
    const SWeatherRequest& GetLastRequest() const { return m_last; }
    int32_t GetRequestCount() const { return m_requests; }

private:
    CW* m_world = nullptr;
    SWeatherRequest m_last;
    int32_t m_requests = 0;
};
