// The world's weather requests and its wind vector.
#include "world/CW.h"

#include "objects/CGeneric.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{

// A null object gives a null owner, so the methods below can pass on their object argument
// unchecked.
CPlayer* OwnerOf(CGeneric* object)
{
    return object != nullptr ? object->GetPlayer() : nullptr;
}

} // namespace

// The request goes in before the start, with the same seven values in the same order; the result
// is what StartRain returns.
int32_t CW::Rain(const int32_t (&values)[7])
{
    m_weather.Request(SWeatherRequest::Rain, values, 7, nullptr);
    const int32_t* v = values;
    return m_weather.StartRain(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
}

int32_t CW::Snow(const int32_t (&values)[7])
{
    m_weather.Request(SWeatherRequest::Snow, values, 7, nullptr);
    const int32_t* v = values;
    return m_weather.StartSnow(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
}

// The values match the parameters of LightningArea in order, with extra as its missileType. Unlike
// that method, this one also files a request, which takes the object itself, while the start takes
// only the object's player.
int32_t CW::Weather8(const int32_t (&values)[8], int32_t extra, CGeneric* object)
{
    // This array lives only until the method returns, so the pointer given to Request is good no
    // longer than that.
    int32_t all[9];
    std::copy(std::begin(values), std::end(values), all);
    all[8] = extra;
    m_weather.Request(SWeatherRequest::Weather8, all, 9, object);
    const int32_t* v = values;
    return m_weather.StartLightningArea(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], extra, OwnerOf(object));
}

int32_t CW::Storm(const int32_t (&values)[9], int32_t extra, CGeneric* object)
{
    int32_t all[10];
    std::copy(std::begin(values), std::end(values), all);
    all[9] = extra;
    m_weather.Request(SWeatherRequest::Storm, all, 10, object);
    const int32_t* v = values;
    return m_weather.StartStorm(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], extra, OwnerOf(object));
}

// The request holds the eight values, then extra, a and b at indexes 8 to 10. That order and the
// count of 11 must stay in step with the StartMeteorRain arguments.
int32_t CW::MeteorRain(const int32_t (&values)[8], int32_t extra, int32_t a, int32_t b, CGeneric* object)
{
    int32_t all[11];
    std::copy(std::begin(values), std::end(values), all);
    all[8] = extra;
    all[9] = a;
    all[10] = b;
    m_weather.Request(SWeatherRequest::MeteorRain, all, 11, object);
    const int32_t* v = values;
    return m_weather.StartMeteorRain(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], extra, a, b, OwnerOf(object));
}

// Nothing is written to m_vWind here; SetWindVector does that.
int32_t CW::Wind(const int32_t (&values)[5])
{
    m_weather.Request(SWeatherRequest::Wind, values, 5, nullptr);
    return m_weather.StartWind(values[0], values[1], values[2], values[3], values[4]);
}

int32_t CW::RemoveCloud(int32_t a, int32_t b)
{
    const int32_t values[2] = {a, b};
    m_weather.Request(SWeatherRequest::RemoveCloud, values, 2, nullptr);
    m_weather.RemoveCloud(a, b);
    return 1;
}

// Returns 1 whatever the meteor does, so the result tells a caller nothing about a hit.
int32_t CW::Meteor(int32_t x, int32_t y, int32_t z, CGeneric* shooter)
{
    const int32_t values[3] = {x, y, z};
    m_weather.Request(SWeatherRequest::Meteor, values, 3, shooter);
    m_weather.Meteor(x, y, z, OwnerOf(shooter));
    return 1;
}

// Starts the area without filing a request, and takes the owner directly instead of through an
// object.
int32_t CW::LightningArea(int32_t x, int32_t y, int32_t radius, int32_t fadeIn, int32_t full, int32_t fadeOut,
                          int32_t level, int32_t power, int32_t missileType, CPlayer* owner)
{
    return m_weather.StartLightningArea(x, y, radius, fadeIn, full, fadeOut, level, power, missileType, owner);
}

void CW::Lighting(int32_t x, int32_t y, int32_t level, CPlayer* owner)
{
    m_weather.Lighting(x, y, level, owner);
}

int32_t CW::TestWeatherArea(int32_t x, int32_t y, CPlayer* player, int32_t flag) const
{
    return m_weather.TestWeatherArea(x, y, player, flag);
}

void CW::RemoveHostileStorms(int32_t x, int32_t y, CPlayer* player)
{
    m_weather.RemoveHostileStorms(x, y, player);
}

// Sets no defaults for outX and outY: they hold only what m_weather puts there.
int32_t CW::GetStormEscapePoint(int32_t x, int32_t y, int32_t margin, CPlayer* player, int32_t flag, int32_t& outX,
                                int32_t& outY) const
{
    return m_weather.GetStormEscapePoint(x, y, margin, player, flag, outX, outY);
}

void CW::SetWindVector(float x, float y)
{
    m_vWind.x = x;
    m_vWind.y = y;
    // The length comes from the float parts, before they are cut to integers: for (2.9, 2.9) it is
    // about 4.1, so ilength is 4, while ix and iy are both 2 and would give only 2.
    m_vWind.length = std::sqrt(x * x + y * y);
    // The casts drop the fraction towards zero, so -0.5 becomes 0; the values must fit in 32 bits.
    m_vWind.ix = static_cast<int32_t>(x);
    m_vWind.iy = static_cast<int32_t>(y);
    m_vWind.ilength = static_cast<int32_t>(m_vWind.length);
}
