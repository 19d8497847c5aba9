#pragma once

#include "core/CStr.h"
#include "core/CStrArray.h"
#include "core/CWStr.h"
#include "core/Format.h"

#include <cstdint>
#include <functional>
#include <memory>

class CStream;

// Translation keys ("translate...") name every text shown to the player; the texts come from the language
// files "Language\*.lan". A key that no file defines shows its own text.

// (wide text out, key) -> 1 when found.
using TranslationHook = int32_t (*)(CWStr& out, const char* key);
// Opens a virtual file for reading; null when it cannot be opened.
using TranslationFileOpener = std::function<std::unique_ptr<CStream>(const char* name)>;

// Loads every language file of the file system in case-insensitive name order (later files win) and installs
// TranslateToStr as the hook. Answers the result of the last file read, 0 when there is none.
int32_t LoadTranslations();
// The same over the given names, opened with opener.
int32_t LoadTranslationFiles(CStrArray names, const TranslationFileOpener& opener);
// Reads one language file into the table: 1 when accepted. A damaged file adds nothing and leaves a trace line.
int32_t LoadLanFile(CStream& stream, const char* name = "");

int32_t TranslateToStr(CWStr& out, const char* key);
const char16_t* Translate(const char* key);
int32_t TranslateOrEmpty(CWStr& out, const char* key);
int32_t HasTranslation(const char* key);
void SetTranslationHook(TranslationHook hook);
TranslationHook GetTranslationHook();
// The key's text through the current hook.
int32_t TranslateHook(CWStr& out, const char* key);
// Sizes the table's buckets before the files are read.
void InitTranslationTable(int32_t buckets);
// Empties the table and restores the hook of before the files were loaded.
void ResetTranslations();

// The key's text with each placeholder "<%N>" replaced by argument N (counted from 0; "<null>" when there are
// fewer arguments). A null argument ends the list.
void TranslateFormatList(CWStr& out, const char* key, const char16_t* const* args, int32_t count);
CWStr ExpandPlaceholders(const CWStr& text, const char16_t* const* args, int32_t count);

inline const char16_t* TranslationArgument(const CWStr& text)
{
    return text.c_str();
}
inline const char16_t* TranslationArgument(const char16_t* text)
{
    return text;
}

template <class... Args>
void TranslateFormat(CWStr& out, const char* key, const Args&... args)
{
    const char16_t* list[sizeof...(Args) + 1] = {TranslationArgument(args)..., nullptr};
    TranslateFormatList(out, key, list, static_cast<int32_t>(sizeof...(Args)));
}

// The key's text used as a format for the arguments. The formatter is type-checked: a conversion that does not
// match its argument is written as it stands, so texts from language files cannot read stray memory.
template <class... Args>
void TranslateFormatF(CWStr& out, const char* key, const Args&... args)
{
    CWStr format;
    TranslateHook(format, key);
    out = WStrFormat(format.c_str(), args...);
}
