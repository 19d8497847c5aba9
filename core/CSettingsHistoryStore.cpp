/*
 * Keeps the whole console history as one string setting, so each save replaces the earlier text
 * instead of adding to it.
 */
#include "core/CSettingsHistoryStore.h"

namespace
{

constexpr char kSubKey[] = "Console";
constexpr char kValue[] = "History";

} // namespace

CSettingsHistoryStore::CSettingsHistoryStore(const CSettingsKey& parent) : m_key(parent, kSubKey) {}

bool CSettingsHistoryStore::Load(CStr& text)
{
    return m_key.QueryString(kValue, text);
}

void CSettingsHistoryStore::Save(const char* text)
{
    m_key.SetString(kValue, text);
}
