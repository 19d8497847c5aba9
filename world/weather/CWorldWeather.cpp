#include "world/weather/CWorldWeather.h"

#include <algorithm>

int32_t CWorldWeather::Request(int32_t kind, const int32_t* values, int32_t count, CGeneric* object)
{
    m_last = SWeatherRequest();
    m_last.kind = kind;
    m_last.count = std::clamp(count, 0, SWeatherRequest::MaxValues);
    std::copy(values, values + m_last.count, m_last.values);
    m_last.object = object;
    ++m_requests;
    return 1;
}
