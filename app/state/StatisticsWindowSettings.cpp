/*
 * Keeps one process-wide settings object, built on first use and reset by assigning a
 * default-constructed one.
 */
#include "app/state/StatisticsWindowSettings.h"

StatisticsWindowSettings& GetStatisticsWindowSettings()
{
    static StatisticsWindowSettings settings;
    return settings;
}

void ResetStatisticsWindowSettings()
{
    GetStatisticsWindowSettings() = StatisticsWindowSettings();
}
