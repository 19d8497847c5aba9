/*
 * Runs the speech synthesiser as a child process and takes its wave from a pipe, with no file in
 * between. Both public functions go through one runner that starts the program, reads all of its
 * output and then collects its exit code. Speaking does not check the version itself, so a caller
 * that depends on it has to call the check first. Failures come back as false with a text for the
 * user.
 */
#include "tools/soundtext/Speech.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; it hands the tool's own environment, PATH
// included, to the child.
extern char** environ;

namespace soundtext
{

namespace
{

std::string NotFound()
{
    return std::string(SpeechProgram) + " was not found in PATH; install the Debian package espeak-ng (listed in "
                                        "scripts/packages.txt, installed by scripts/install-packages.sh)";
}

// Runs the program with the arguments and collects what it writes to its standard output. False with a reason when
// it cannot start or does not exit with 0.
bool RunForOutput(const std::vector<std::string>& arguments, std::vector<uint8_t>& output, std::string& problem)
{
    // The spawn call wants writable character pointers, so the arguments are copied. All copies
    // are in place before their addresses are taken, since a growing vector would move the strings
    // and leave the pointers dangling.
    std::vector<std::string> copies;
    copies.push_back(SpeechProgram);
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& copy : copies)
        argv.push_back(copy.data());
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
    {
        problem = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    // The child carries out these actions in the order they are added, so the write end must
    // become its standard output before the original descriptor is closed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t child = 0;
    const int started = posix_spawnp(&child, SpeechProgram, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end before reading: while any copy is open, the read below
    // would never see the end of the output.
    close(pipeEnds[1]);
    // The spawn functions return the error number itself and need not set errno.
    if (started != 0)
    {
        close(pipeEnds[0]);
        problem = started == ENOENT ? NotFound()
                                    : std::string("cannot start ") + SpeechProgram + ": " + std::strerror(started);
        return false;
    }
    // The pipe is emptied before the child is waited for. In the other order a child with more
    // output than the pipe holds would block, and the wait would never return.
    output.clear();
    uint8_t block[16384];
    for (;;)
    {
        const ssize_t got = read(pipeEnds[0], block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the output. A real read error also ends the loop, and the result then
        // rests on the exit code.
        if (got <= 0)
            break;
        output.insert(output.end(), block, block + got);
    }
    close(pipeEnds[0]);
    int status = 0;
    // A signal may interrupt the wait, so it is repeated until the child is collected.
    while (waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            problem = std::string("lost ") + SpeechProgram + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        // posix_spawnp may report a missing program only through the child's exit code 127.
        problem = WIFEXITED(status) && WEXITSTATUS(status) == 127
                      ? NotFound()
                      : std::string(SpeechProgram) + " failed (status " + std::to_string(status) + ")";
        return false;
    }
    return true;
}

} // namespace

bool CheckSpeechProgram(std::string& problem)
{
    std::vector<uint8_t> output;
    if (!RunForOutput({"--version"}, output, problem))
        return false;
    // "eSpeak NG text-to-speech: 1.51  Data at: ..."
    const std::string text(output.begin(), output.end());
    // The colon and the spaces are part of the search, so 1.51 matches neither 1.51.1 nor 11.51.
    const std::string expected = std::string(": ") + SpeechVersion + " ";
    if (text.find(expected) == std::string::npos)
    {
        // Without a line break the position is npos, and substr then takes the whole text.
        const size_t line = text.find('\n');
        problem = std::string(SpeechProgram) + " " + SpeechVersion + " is needed (its output is part of the data), " +
                  "found: " + text.substr(0, line);
        return false;
    }
    return true;
}

bool Speak(const std::string& voice, int32_t wordsPerMinute, const std::string& text, SPcmWave& wave,
           std::string& problem)
{
    std::vector<uint8_t> output;
    // "--" ends the options: a text is never read as one.
    if (!RunForOutput({"-v", voice, "-s", std::to_string(wordsPerMinute), "--stdout", "--", text}, output, problem))
        return false;
    if (!ReadPcmWave(output.data(), output.size(), wave, problem))
    {
        // The right side is built before the assignment, so the reader's own reason is kept at the
        // end of the new one.
        problem = std::string(SpeechProgram) + " gave no wave for \"" + text + "\": " + problem;
        return false;
    }
    // A well-formed wave with no samples counts as a failure too, so after true there is something
    // to play.
    if (wave.samples.empty())
    {
        problem = std::string(SpeechProgram) + " gave no sound for \"" + text + "\"";
        return false;
    }
    return true;
}

} // namespace soundtext
