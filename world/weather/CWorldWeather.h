#pragma once

class CW;

// A world's weather: rain, snow, storms, wind and clouds. Least form: it knows its world.
class CWorldWeather
{
public:
    void SetWorld(CW* world) { m_world = world; }
    CW* GetWorld() const { return m_world; }

private:
    CW* m_world = nullptr;
};
