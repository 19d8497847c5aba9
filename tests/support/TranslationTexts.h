#pragma once

#include "core/CLanFile.h"
#include "core/CMemoryStream.h"
#include "core/CStr.h"
#include "core/Translation.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace testsupport
{

// A key and its text, as a translation file holds them.
using TranslationText = std::pair<const char*, const char16_t*>;

// Loads the texts into the process's translation table through a translation file written by the game's own writer,
// under the file name given (what the table's trace lines name). Answers what the load answers: 1 when loaded, 0 when
// the file could not be written or was refused.
inline int32_t LoadTranslationTexts(const std::vector<TranslationText>& texts, const char* fileName = "test.lan")
{
    CRecordArray<CLanEntry> list;
    for (const auto& [key, text] : texts)
        list.Add(CLanEntry{CStr(key), CWStr(text)});
    uint8_t* block = nullptr;
    int32_t size = 0;
    bool written = false;
    {
        CMemoryStream writer(&block, &size, CStream::ModeWrite);
        written = CLanFile::Write(writer, list);
        writer.Close();
    }
    int32_t loaded = 0;
    if (written)
    {
        CMemoryStream reader(&block, &size, CStream::ModeRead, size);
        loaded = LoadLanFile(reader, fileName);
    }
    delete[] block;
    return loaded;
}

} // namespace testsupport
