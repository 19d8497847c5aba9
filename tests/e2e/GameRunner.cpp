/*
 * Builds a single shell command that starts the game with its settings, lock and output inside a
 * temporary folder, then gathers the exit code, trace and standard error. SetUp has to come first,
 * since it finds the programs and makes the data that RunGame points the game at. A user.ini must
 * be written before RunGame, which only passes its path on.
 */
#include "tests/e2e/GameRunner.h"

#include "platform/Environment.h"
#include "tests/support/RunCommand.h"

#include <fstream>
#include <sstream>

namespace e2e
{

// A single quote inside the text closes the quoted string, adds an escaped quote and reopens it:
// it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadText(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void GameFolder::SetUp()
{
    m_bin = platform::GetEnvironmentValue("TARNHELVE_BIN_DIR").value_or("");
    ASSERT_FALSE(m_bin.empty()) << "TARNHELVE_BIN_DIR names the built programs";
    int exitCode = -1;
    testsupport::RunCommand("command -v xvfb-run", exitCode);
    m_haveXvfb = exitCode == 0;
    testsupport::RunCommand(Quote(m_bin + "/make-devdata") + " " + Quote(m_folder / "data") + " >/dev/null", exitCode);
    ASSERT_EQ(exitCode, 0) << "make-devdata failed";
}

bool GameFolder::NeedXvfb()
{
    if (m_haveXvfb)
        return true;
    // On CI the failure is recorded but the test keeps running, so the caller must still return on
    // false.
    if (platform::GetEnvironmentValue("CI").value_or("") == "true")
        ADD_FAILURE() << "xvfb-run is missing (scripts/install-packages.sh installs it)";
    return false;
}

void GameFolder::WriteGraphicsDefault(const std::string& values)
{
    std::ofstream(m_folder / "user.ini") << "[Software\\Quillstone\\Tarnhelve\\BaseGame\\Graphics\\Default]\n"
                                         << values;
}

GameRun GameFolder::RunGame(const Display& display, const std::string& arguments, const std::string& environment)
{
    GameRun run;
    run.output = m_folder / "output";
    // Clears inherited display settings, so that the display argument and `environment` decide
    // where the window goes.
    std::string command = "env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY -u MESA_GL_VERSION_OVERRIDE";
    command += " TARNHELVE_USER_SETTINGS=" + Quote(m_folder / "user.ini");
    command += " TARNHELVE_MACHINE_SETTINGS=" + Quote(m_folder / "data/machine-settings.ini");
    command += " TARNHELVE_LOCK_DIR=" + Quote(m_folder.Path().string());
    command += " TARNHELVE_OUTPUT_DIR=" + Quote(run.output);
    command += " TARNHELVE_NO_MESSAGEBOX=1 TARNHELVE_COMPUTER_NAME=e2e SDL_AUDIODRIVER=dummy";
    command += " LIBGL_ALWAYS_SOFTWARE=1 ";
    if (display.kind == Display::Offscreen)
        command += "SDL_VIDEODRIVER=offscreen ";
    // Unquoted, so the shell splits it into separate assignments; coming last, they override those
    // above.
    command += environment + " ";
    if (display.kind == Display::Xvfb)
        command += "xvfb-run -a -s " + Quote("-nolisten tcp -screen 0 " + display.screen + "x24") + " ";
    command += Quote(m_bin + "/tarnhelve") + " -outputdir " + Quote(run.output) + " " + arguments;
    command += " >/dev/null 2>" + Quote(m_folder / "stderr.txt");
    testsupport::RunCommand(command, run.exitCode);
    run.trace = ReadText(run.output + "/e2e-Trace.txt");
    run.errors = ReadText(m_folder / "stderr.txt");
    return run;
}

} // namespace e2e
