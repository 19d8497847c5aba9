// Resource compiler: dialog and menu templates from a resource script into a resource pack, or into a C++ source
// that the program is built with; and the contents of a pack for modders.
#include "core/INTERFACE3/resources/ResourcePack.h"
#include "core/TraceLog.h"
#include "tools/rescomp/ResourceDump.h"
#include "tools/rescomp/ResourceScript.h"
#include "tools/rescomp/ResourceWriter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Answers 2, so that a caller can tell a wrong command line from the 1 given when a file cannot be
// read, compiled or written.
int Usage()
{
    std::fputs("usage: rescomp [-I FOLDER]... SCRIPT.rc -o PACK.rpk\n"
               "       rescomp [-I FOLDER]... SCRIPT.rc --source FUNCTION -o OUT.cpp\n"
               "       rescomp --dump PACK.rpk\n"
               "Compiles the DIALOG, DIALOGEX, MENU and MENUEX resources of a script into a resource pack, which the\n"
               "console command Interface.LoadResources NAME loads from \"Interface\\NAME.rpk\"; --source writes the\n"
               "pack as a C++ function answering its bytes. Includes are looked for beside the including file, then\n"
               "in each -I folder. Styles are exactly what STYLE says (a DIALOG without STYLE gets 0x80880000), plus\n"
               "0x40 with a FONT; controls add child and visible (0x50000000) and their own bits, NOT takes bits\n"
               "away. A CONTROL's class is a name written as it stands or an atom number (0x80 to 0x85).\n"
               "--dump prints a pack's entries and every decoded field.\n",
               stderr);
    return 2;
}

// Reads the whole file in binary mode, because the same function fetches packs as well as scripts
// and a pack's bytes must arrive unchanged. An empty file is a success with empty text; text is
// left alone when the file does not open.
bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

bool WriteFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closed before the state is tested: buffered bytes may reach the disk only here, so a full
    // disk can show up as late as this. A file that did not open fails here too, since its stream
    // already carries the failure.
    out.close();
    return static_cast<bool>(out);
}

// The dump goes to standard output and the problems to standard error, so the listing can be
// redirected by itself. It is printed even when Load fails, to show what was understood. The
// result is 0 only if Load succeeded and the pack lists no problems.
int Dump(const std::string& path)
{
    std::string text;
    if (!ReadFile(path, text))
    {
        std::fprintf(stderr, "rescomp: cannot read %s\n", path.c_str());
        return 1;
    }
    if (text.size() > CResourcePack::MaxSize)
    {
        std::fprintf(stderr, "rescomp: %s is larger than %zu bytes\n", path.c_str(), CResourcePack::MaxSize);
        return 1;
    }
    CResourcePack pack;
    const bool ok = pack.Load(std::vector<uint8_t>(text.begin(), text.end()), path);
    std::fputs(DumpResourcePack(pack).c_str(), stdout);
    for (const std::string& problem : pack.Problems())
        std::fprintf(stderr, "rescomp: %s: %s\n", path.c_str(), problem.c_str());
    return ok && pack.Problems().empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Faults are told on standard error; the game's trace log is never written.
    DiscardTraceLog();
    std::vector<std::string> folders;
    std::string script;
    std::string output;
    std::string function;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Holds only as the whole command line: with argc at 3 and a value following, i must be 1.
        // In any other mix --dump falls through to the usage text.
        if (arg == "--dump" && hasValue && argc == 3)
            return Dump(argv[i + 1]);
        if (arg == "-I" && hasValue)
            folders.push_back(argv[++i]);
        else if (arg == "-o" && hasValue)
            output = argv[++i];
        else if (arg == "--source" && hasValue)
            function = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && script.empty())
            script = arg;
        else
            return Usage();
    }
    // Tested after the loop because options and the script may come in any order. A repeated -o or
    // --source replaces the earlier one, while -I folders add up in the order given.
    if (script.empty() || output.empty())
        return Usage();
    std::string text;
    if (!ReadFile(script, text))
    {
        std::fprintf(stderr, "rescomp: cannot read %s\n", script.c_str());
        return 1;
    }
    SResourceScript compiled;
    std::string error;
    if (!CompileResourceScript(text, script, FileIncludeReader(folders), compiled, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> pack = WriteResourcePack(compiled);
    bool written = false;
    if (function.empty())
        written = WriteFile(output, pack.data(), pack.size());
    else
    {
        // Passes on the script's name without its folders: "ui/game.rc" gives "game.rc". Without a
        // slash find_last_of answers npos, which plus 1 wraps to 0, so the whole name is kept.
        const std::string source = WriteResourceSource(pack, function, script.substr(script.find_last_of('/') + 1));
        written = WriteFile(output, source.data(), source.size());
    }
    if (!written)
    {
        std::fprintf(stderr, "rescomp: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
