#pragma once

#include "core/CGuid.h"
#include "core/CStr.h"
#include "objects/CParamDatabase.h"
#include "objects/TParTable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text form of parameter files, read and written by partool, make-devdata and the tests.
//
//   # a comment runs to the end of the line
//   version 0x00000300          the version word (default 0x300)
//   guid "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"   the file id in the entry header
//   name "translateParDemo"     the text kept in the entry header (a translation key)
//   supplementary               type word 0x10300 instead of 0x300
//   categories grow N           grow-by word of the category table (default 0)
//   category race R type T      starts a category
//   record "Name" size F        starts a record of the category; F pads it with integer 0 fields
//     requires "Research"       a required research name (repeatable)
//     @N VALUE                  field N (fields not given are integer 0); "@N" may be left out to take the next
//   research grow N             grow-by word of the research table (default 0); entries follow
//   entry "Name" race R values A B C D text T value5 V mesh M value6 V prereq "Name" ...
//
// A VALUE is an integer (decimal or 0x hex; kind 0), a text (kind 1), null (kind 1 without text), or kK:TEXT /
// kK:null for a text of kind K. Texts are in double quotes; inside them %HH stands for the byte HH, and '"', '%'
// and bytes outside printable ASCII are written that way. A name or text may be null (no text).
struct CParFile
{
    uint32_t version = ParVersion;
    bool hasGuid = false;
    CGuid guid;
    CStr displayName;
    bool supplementary = false;
    CParamCategoryArray categories;
    CResearchArray research;
};

// Reads the text form into file; false with "line N: problem" in error.
bool ParseParText(std::string_view text, CParFile& file, std::string& error);
// The text form of a file; parsing it gives a file whose bytes are the same.
std::string FormatParText(const CParFile& file);

// The body as the game reads it (magic, version, both tables), uncompressed.
std::vector<uint8_t> BuildParBody(CParFile& file);
// The file as partool writes it: an entry header (type word 0x300, or 0x10300 when supplementary; GUID and name
// when given) and the body, both compressed.
std::vector<uint8_t> BuildParFile(CParFile& file);
// Reads a file's bytes: its entry header when it has one (GUID, name, supplementary bit), then the body (inflated
// when stored compressed). False with the reason when the header is damaged or the magic or version does not
// match; a damaged body is kept as read and reported in error with true.
bool ReadParFileBytes(const std::vector<uint8_t>& bytes, CParFile& file, std::string& error);

// Empties the process-wide database and loads the text form into it as the loader loads a file (tests, fuzz
// targets, benchmarks). False with the problem in error when the text does not parse.
bool LoadParTextIntoDatabase(std::string_view text, std::string* error = nullptr);

// Shorthands of the tests and make-devdata: the text form made into body or file bytes. A text that does not parse
// gives no bytes and the problem in error.
std::vector<uint8_t> ParTextToBody(std::string_view text, std::string* error = nullptr);
std::vector<uint8_t> ParTextToFile(std::string_view text, std::string* error = nullptr);
