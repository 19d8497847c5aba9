// The world's weather requests and its wind vector.
#include "world/CW.h"

#include <algorithm>
#include <cmath>
#include <iterator>

int32_t CW::Rain(const int32_t (&values)[7])
{
    return m_weather.Request(SWeatherRequest::Rain, values, 7, nullptr);
}

int32_t CW::Snow(const int32_t (&values)[7])
{
    return m_weather.Request(SWeatherRequest::Snow, values, 7, nullptr);
}

int32_t CW::Weather8(const int32_t (&values)[8], int32_t extra, CGeneric* object)
{
    int32_t all[9];
    std::copy(std::begin(values), std::end(values), all);
    all[8] = extra;
    return m_weather.Request(SWeatherRequest::Weather8, all, 9, object);
}

int32_t CW::Storm(const int32_t (&values)[9], int32_t extra, CGeneric* object)
{
    int32_t all[10];
    std::copy(std::begin(values), std::end(values), all);
    all[9] = extra;
    return m_weather.Request(SWeatherRequest::Storm, all, 10, object);
}

int32_t CW::MeteorRain(const int32_t (&values)[8], int32_t extra, int32_t a, int32_t b, CGeneric* object)
{
    int32_t all[11];
    std::copy(std::begin(values), std::end(values), all);
    all[8] = extra;
    all[9] = a;
    all[10] = b;
    return m_weather.Request(SWeatherRequest::MeteorRain, all, 11, object);
}

int32_t CW::Wind(const int32_t (&values)[5])
{
    return m_weather.Request(SWeatherRequest::Wind, values, 5, nullptr);
}

int32_t CW::RemoveCloud(int32_t a, int32_t b)
{
    const int32_t values[2] = {a, b};
    return m_weather.Request(SWeatherRequest::RemoveCloud, values, 2, nullptr);
}

int32_t CW::Meteor(int32_t x, int32_t y, int32_t z, CGeneric* shooter)
{
    const int32_t values[3] = {x, y, z};
    return m_weather.Request(SWeatherRequest::Meteor, values, 3, shooter);
}

void CW::SetWindVector(float x, float y)
{
    m_vWind.x = x;
    m_vWind.y = y;
    m_vWind.length = std::sqrt(x * x + y * y);
    m_vWind.ix = static_cast<int32_t>(x);
    m_vWind.iy = static_cast<int32_t>(y);
    m_vWind.ilength = static_cast<int32_t>(m_vWind.length);
}
