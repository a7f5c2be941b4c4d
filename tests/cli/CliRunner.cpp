/*
 * Test helpers that run the CLI binary as a child process with a fixed environment and capture its
 * output in files under an output folder. startCli empties the capture files, forks, redirects the
 * child's stdout and stderr, changes directory and execs. finishCli then reaps that child and
 * reads back its exit status and captured text from the same outDir. runCli chains the two. The
 * other helpers read and write files, strip tab-separated suffixes from diff headers, convert
 * CP936 text to UTF-8 and copy the binary into another folder.
 */
#include "tests/cli/CliRunner.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    // A missing or unreadable file yields an empty string, since the failed stream gives no
    // characters.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    // ASSERT_TRUE only returns from this function on failure, so callers keep running after a
    // failed write.
    ASSERT_TRUE(out.good()) << p;
}

std::string withoutTimes(const std::string& text)
{
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The end index includes the newline, so each line keeps its terminator.
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        const std::size_t tab = line.find('\t');
        // For example, "--- a.txt<TAB>stamp\n" becomes "--- a.txt\n". A final header line with no
        // newline gains one.
        if ((line.rfind("--- ", 0) == 0 || line.rfind("+++ ", 0) == 0) && tab != std::string::npos)
            line = line.substr(0, tab) + "\n";
        out += line;
        start = end;
    }
    return out;
}

std::string utf8FromGbk(const std::string& gbk)
{
    iconv_t cd = iconv_open("UTF-8", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "<iconv_open failed>";
    // Output is capped at twice the input size; larger output makes iconv fail, and this returns a
    // marker string instead of throwing.
    std::string out(gbk.size() * 2, '\0');
    char* in = const_cast<char*>(gbk.data());
    std::size_t inLeft = gbk.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1))
        return "<iconv failed>";
    out.resize(out.size() - dstLeft);
    return out;
}

pid_t startCli(const fs::path& cwd, const fs::path& outDir, const char* locale, const std::vector<std::string>& args,
               const char* stdoutPath, const std::function<void()>& inChild, const char* program)
{
    const fs::path outFile = outDir / "stdout";
    const fs::path errFile = outDir / "stderr";
    // execve does no PATH search, so this must be a usable path to the program.
    std::vector<std::string> argStore{program != nullptr ? program : TARN_CLI_PATH};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string lcAll = std::string("LC_ALL=") + locale;
    std::string path = "PATH=/usr/bin:/bin";
    // The child sees only these two variables.
    char* envp[] = {lcAll.data(), path.data(), nullptr};
    const std::string outName = stdoutPath ? stdoutPath : outFile.string();
    const std::string errName = errFile.string();
    // Emptied before the child starts: a child killed before it opens them
    // must not leave an earlier run's output to be read as its own.
    for (const std::string& name : {outName, errName}) {
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0)
            close(fd);
    }

    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return pid;
    }
    if (pid == 0) {
        const int o = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Setup failures use exit code 127, the same code as a failed exec.
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(cwd.c_str()) != 0)
            _exit(127);
        // The hook runs after the redirection and chdir but before exec.
        if (inChild)
            inChild();
        execve(argv[0], argv.data(), envp);
        _exit(127);
    }
    return pid;
}

RunResult finishCli(pid_t pid, const fs::path& outDir, bool readStdout)
{
    RunResult r;
    // A failed fork leaves the default RunResult.
    if (pid < 0)
        return r;
    int ws = 0;
    if (waitpid(pid, &ws, 0) != pid) {
        ADD_FAILURE() << "waitpid: " << std::strerror(errno);
        return r;
    }
    // Death by a signal maps to 128 plus the signal number, so SIGKILL (9) gives 137.
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    // runCli skips this when stdout went to a caller-chosen path.
    if (readStdout)
        r.out = readFile(outDir / "stdout");
    r.err = readFile(outDir / "stderr");
    return r;
}

RunResult runCli(const fs::path& cwd, const fs::path& outDir, const char* locale, const std::vector<std::string>& args,
                 const char* stdoutPath, const std::function<void()>& inChild, const char* program)
{
    return finishCli(startCli(cwd, outDir, locale, args, stdoutPath, inChild, program), outDir,
                     stdoutPath == nullptr);
}

fs::path reachableCliCopy(const fs::path& folder)
{
    const fs::path copy = folder / "tarn-cli";
    fs::copy_file(TARN_CLI_PATH, copy, fs::copy_options::overwrite_existing);
    // The copy gets mode rwxr-xr-x, so other users can read and run it.
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return copy;
}

