// shotcompare: compares a folder of screenshots with their golden pictures.
//   shotcompare PICTURES GOLDEN [--out DIR] [--update-golden]
// Every PNG picture in either folder is compared by name with the same tolerance as the image tests: a picture
// without its golden, or a golden without its picture, fails. The actual and difference pictures of a failure go to
// DIR (by default golden-out/ beside the folder of the programs) and their paths are printed. --update-golden
// rewrites the golden pictures from the pictures instead (goldens without a picture are left alone). Exit code 0
// when every picture matches, 1 when one does not, 2 for a bad command line.
#include "platform/PngFile.h"
#include "tools/support/GoldenPicture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const char* const kUsage = "usage: shotcompare PICTURES GOLDEN [--out DIR] [--update-golden]\n";

// The names (without ".png") of the PNG pictures in a folder; none when it cannot be read.
std::set<std::string> PictureNames(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        if (it->is_regular_file(error) && it->path().extension() == ".png")
            names.insert(it->path().stem().string());
    }
    return names;
}

fs::path DefaultOutputFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return fs::current_path(error) / "golden-out";
    return program.parent_path().parent_path() / "golden-out";
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> folders;
    fs::path output;
    bool update = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--update-golden") == 0)
            update = true;
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            output = argv[++i];
        else if (argv[i][0] == '-')
        {
            std::fprintf(stderr, "shotcompare: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
        else
            folders.emplace_back(argv[i]);
    }
    if (folders.size() != 2)
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const fs::path pictures = folders[0];
    const fs::path golden = folders[1];
    if (output.empty())
        output = DefaultOutputFolder();
    std::error_code error;
    if (!fs::is_directory(pictures, error))
    {
        std::fprintf(stderr, "shotcompare: %s is not a folder\n", pictures.string().c_str());
        return 2;
    }
    if (!fs::is_directory(golden, error))
    {
        std::fprintf(stderr, "shotcompare: %s is not a folder\n", golden.string().c_str());
        return 2;
    }

    std::set<std::string> names = PictureNames(pictures);
    if (!update)
    {
        const std::set<std::string> goldens = PictureNames(golden);
        names.insert(goldens.begin(), goldens.end());
    }
    if (names.empty())
    {
        std::fprintf(stderr, "shotcompare: no PNG pictures in %s\n", pictures.string().c_str());
        return 1;
    }
    int failed = 0;
    for (const std::string& name : names)
    {
        const std::string path = (pictures / (name + ".png")).string();
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint32_t> pixels;
        std::string readError;
        if (!platform::PngRead(path, width, height, pixels, readError))
        {
            std::printf("%s: no picture %s: %s\n", name.c_str(), path.c_str(), readError.c_str());
            ++failed;
            continue;
        }
        const GoldenComparison result =
            CompareWithGolden(golden.string(), output.string(), name, width, height, pixels, update);
        if (result.matches)
            std::printf("%s: %s\n", name.c_str(), result.message.empty() ? "matches" : result.message.c_str());
        else
        {
            std::printf("%s\n", result.message.c_str());
            ++failed;
        }
    }
    if (failed != 0)
        std::printf("%d of %zu pictures do not match their golden pictures in %s\n", failed, names.size(),
                    golden.string().c_str());
    return failed == 0 ? 0 : 1;
}
