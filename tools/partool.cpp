// partool: makes and inspects parameter files (.par).
#include "core/CSWDFileSystem.h"
#include "core/TraceLog.h"
#include "objects/CParamDatabase.h"
#include "objects/ExperienceTable.h"
#include "tools/partext/ParText.h"
#include "tools/support/DataPathMount.h"
#include "tools/support/FileBytes.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

const char* const kUsage =
    "usage: partool pack OUT.par IN.txt [--guid GUID] [--name KEY] [--supplementary]\n"
    "       partool dump FILE.par\n"
    "       partool check DATAPATH\n"
    "\n"
    "pack writes a parameter file from its text form: an entry header (type word 0x300, or 0x10300 with\n"
    "--supplementary; the file id, by which the game finds databases; the name key) and the compressed body. The\n"
    "options override the text's guid, name and supplementary lines.\n"
    "dump prints the text form of a file; packing it again gives the same bytes.\n"
    "check loads the default database Parameters\\Tarnhelve.par from a data path (as the DataPath setting, a folder\n"
    "or a file) as the game does and prints its counts, the layout verdict and every problem found.\n"
    "\n"
    "The text form:\n"
    "  # comment                 version 0x00000300        guid \"GUID\"   name \"KEY\"   supplementary\n"
    "  categories grow N\n"
    "  category race R type T\n"
    "  record \"Name\" size F     requires \"Research\"      @N VALUE (fields not given are integer 0)\n"
    "  research grow N\n"
    "  entry \"Name\" race R values A B C D text T value5 V mesh M value6 V prereq \"Name\"\n"
    "  VALUE: an integer (decimal or 0x hex), \"text\", null, or kK:\"text\" / kK:null for a text of kind K.\n"
    "  In texts %HH stands for a byte; write '\"', '%' and bytes outside printable ASCII that way.\n";

// Returns 2 for wrong usage or a bad --guid, 1 when a file or its text is the problem, and 0 when
// the output was written. argv[2] is the output and argv[3] the input, so options start at
// argv[4].
int Pack(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* outPath = argv[2];
    const char* inPath = argv[3];
    std::vector<uint8_t> text;
    if (!ReadWholeFile(inPath, text))
    {
        std::fprintf(stderr, "partool: cannot read %s\n", inPath);
        return 1;
    }
    CParFile file;
    std::string error;
    // The length is passed explicitly, because the bytes read from the file carry no terminating
    // zero.
    if (!ParseParText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), file, error))
    {
        std::fprintf(stderr, "partool: %s: %s\n", inPath, error.c_str());
        return 1;
    }
    // Runs after the parse, which is what lets an option win over the line in the text. A --guid
    // or --name as the last argument has no value, fails its i + 1 test and ends in the usage
    // text.
    for (int i = 4; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--supplementary") == 0)
            file.supplementary = true;
        else if (std::strcmp(argv[i], "--guid") == 0 && i + 1 < argc)
        {
            // The ++i takes the value along with its option, so the loop does not see it as an
            // option of its own.
            file.guid = CGuid::FromText(argv[++i]);
            file.hasGuid = file.guid.IsSet();
            if (!file.hasGuid)
            {
                std::fprintf(stderr, "partool: bad GUID %s\n", argv[i]);
                return 2;
            }
        }
        else if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc)
            file.displayName = argv[++i];
        else
        {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // Tested only now, since the id may come from the text or from --guid. BuildParFile itself
    // would write a file without one.
    if (!file.hasGuid)
    {
        std::fprintf(stderr, "partool: %s names no file id (a guid line or --guid): the game finds databases by it\n",
                     inPath);
        return 1;
    }
    // The output path is first touched here, so a run that fails earlier leaves an existing file
    // as it was.
    if (!WriteWholeFile(outPath, BuildParFile(file)))
    {
        std::fprintf(stderr, "partool: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}

// The text goes to stdout and problems to stderr, so redirected output holds only the text form.
int Dump(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
    {
        std::fprintf(stderr, "partool: cannot read %s\n", path);
        return 1;
    }
    CParFile file;
    std::string problem;
    const bool read = ReadParFileBytes(bytes, file, problem);
    if (!read)
    {
        std::fprintf(stderr, "partool: %s: %s\n", path, problem.c_str());
        return 1;
    }
    const std::string text = FormatParText(file);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // ReadParFileBytes can succeed and still report damage or trailing bytes. The text is printed
    // all the same, but the exit code is 1, so scripts notice that the dump may be incomplete.
    if (!problem.empty())
    {
        std::fprintf(stderr, "partool: %s: %s\n", path, problem.c_str());
        return 1;
    }
    return 0;
}

// The steps depend on their order: the file system is mounted and made the process-wide instance
// before the file id is looked up and the database loaded through it.
int Check(const char* dataPath)
{
    CSWDFileSystem fileSystem;
    MountDataPath(fileSystem, dataPath);
    // The instance points at a local object, so each return below has to reset it to nullptr
    // first; a new early return must do the same.
    CSWDFileSystem::SetInstance(&fileSystem);
    SetParamIndexSizes(199, 101);
    const CGuid id = GetDefaultParFileId();
    if (!id.IsSet())
    {
        std::fprintf(stderr, "partool: %s holds no Parameters\\Tarnhelve.par with a file id\n", dataPath);
        CSWDFileSystem::SetInstance(nullptr);
        return 1;
    }
    const int loaded = LoadDefaultParamDatabase();
    const CParamDatabase& database = CParamDatabase::Instance();
    int32_t records = 0;
    // Records are stored per category, so their total has to be summed.
    for (const CParCategory& category : database.GetCategories())
        records += category.GetCount();
    std::printf("file id: %s\n", id.ToText().data());
    std::printf("loaded: %d\n", loaded);
    std::printf("categories: %d\nrecords: %d\nresearch entries: %d\n", database.GetCategories().GetSize(), records,
                database.GetResearch().GetSize());
    std::printf("race categories: %d\nrace table length: %d\n", database.GetRaceCategoryCount(),
                database.GetRaceTable().GetSize());
    // Printed as an unsigned 32-bit pattern; a value of -1 would show as 0xFFFFFFFF.
    std::printf("special-update anchor: 0x%08X\n", static_cast<uint32_t>(database.GetAnchorId()));
    for (int32_t n = 1; n <= 5; ++n)
        std::printf("special-update link %d: 0x%08X\n", n, static_cast<uint32_t>(database.GetSpecialUpdateLink(n)));
    std::printf("experience level 12 needs: %d\n", GetExperienceTableValue(12, 0));
    std::printf("layout verdict: %d\n", database.GetLayoutVerdict());
    for (const CStr& line : database.GetLoadReport().GetLines())
        std::printf("problem: %s\n", line.c_str());
    CSWDFileSystem::SetInstance(nullptr);
    // Success takes all three: one database loaded, a layout verdict of 1 and an empty problem
    // list. A single reported problem is enough for exit code 1.
    return loaded == 1 && database.GetLayoutVerdict() == 1 && database.GetLoadReport().GetCount() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Problems are printed; nothing goes to a trace file.
    DiscardTraceLog();
    // pack takes a varying number of arguments and checks them itself, while dump and check need
    // exactly one. Anything else falls through to the usage text and exit code 2.
    if (argc >= 2 && std::strcmp(argv[1], "pack") == 0)
        return Pack(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0)
        return Dump(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "check") == 0)
        return Check(argv[2]);
    std::fputs(kUsage, stderr);
    return 2;
}
