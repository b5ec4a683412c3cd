/*
 * Runs a program in a forked child and collects how it ended and what it printed. The child enters
 * the folder, sends its output to two files there, takes on the limits and then executes the
 * program. The parent sends the signal if one is wanted, waits for the end, and only then reads
 * and removes the files.
 */
#include "RunProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {
std::string ReadAll(const std::filesystem::path& File)
{
    std::ifstream in(File);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TProgramResult RunProgram(const std::filesystem::path& Executable, const std::vector<std::string>& Arguments,
    const std::filesystem::path& Folder, const TProgramLimits& Limits)
{
    const auto out = Folder / ".stdout", err = Folder / ".stderr";
    const pid_t pid = ::fork();
    // The child leaves only through execv or _exit, which skips the exit handlers and buffered
    // output copied from the parent. Status 126 means the folder could not be entered, 127 that
    // the program could not be executed.
    if (pid == 0) {
        if (::chdir(Folder.c_str()) != 0)
            ::_exit(126);
        const int outFd = Limits.FullOutput ? ::open("/dev/full", O_WRONLY)
                                            : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(outFd, STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        ::unsetenv("DISPLAY"); // it must not need one
        // Limits set in the child hold across execv and leave the test process itself alone.
        if (Limits.AddressSpaceBytes) {
            const rlimit limit { Limits.AddressSpaceBytes, Limits.AddressSpaceBytes };
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (Limits.FileSizeBytes) {
            const rlimit limit { Limits.FileSizeBytes, Limits.FileSizeBytes };
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN); // a write past it fails instead of ending the program
        }
        // The first argument is the program's own path, and execv needs a null at the end.
        std::vector<char*> argv { const_cast<char*>(Executable.c_str()) };
        for (const std::string& argument : Arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(Executable.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    // The delay runs from the fork. Until waitpid collects the child its pid can't be reused, so
    // the signal can't reach another process even if the program has already ended.
    if (Limits.Signal) {
        ::usleep(useconds_t(Limits.SignalAfterMs) * 1000);
        ::kill(pid, Limits.Signal);
    }
    ::waitpid(pid, &status, 0);
    TProgramResult result;
    // A program ended by signal 9 gives ExitStatus -1 and Signal 9; a normal exit leaves Signal at
    // 0.
    result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.Out = ReadAll(out);
    result.Err = ReadAll(err);
    // With an error_code, remove doesn't throw when it fails.
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    std::filesystem::remove(err, ignored);
    return result;
}
