#pragma once

#include "core/CConsoleHistoryStore.h"
#include "core/CSettingsKey.h"

// The console history in the settings: the string value "History" of the sub-key "Console" (read from the user's
// key, else the machine-wide key; written to the user's key).
class CSettingsHistoryStore : public CConsoleHistoryStore
{
public:
    explicit CSettingsHistoryStore(const CSettingsKey& parent = CSettingsKey::Root());

    bool Load(CStr& text) override;
    void Save(const char* text) override;

private:
    CSettingsKey m_key;
};
