#pragma once

#include "core/CStr.h"

// Where the console keeps its history between runs: the stored form of CConsoleHistory (the newest ten lines
// joined with ";", newest first).
class CConsoleHistoryStore
{
public:
    virtual ~CConsoleHistoryStore() = default;
    // False when nothing is stored.
    virtual bool Load(CStr& text) = 0;
    virtual void Save(const char* text) = 0;
};
