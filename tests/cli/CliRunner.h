// CliRunner: the real tarn-cli run in a child process, and what it said.
#pragma once

// Runs the real tarn-cli in a child process and collects what it said.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);

// Code-page 936 bytes in UTF-8, for the engine's messages as a UTF-8 terminal shows them.
std::string utf8FromGbk(const std::string& gbk);

// A diff's text without the times in its header lines.
std::string withoutTimes(const std::string& text);

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Starts tarn-cli in `cwd` under the locale `locale` (nothing else of the
// environment is passed on); `inChild` runs in the new process just before.
// `program` is the tarn-cli to run (the one built, unless given).
// stdout goes to `stdoutPath` when given, else to outDir/stdout; stderr to
// outDir/stderr. Returns the process id (-1 when fork failed).
pid_t startCli(const std::filesystem::path& cwd, const std::filesystem::path& outDir, const char* locale,
               const std::vector<std::string>& args, const char* stdoutPath = nullptr,
               const std::function<void()>& inChild = {}, const char* program = nullptr);

// Waits for a tarn-cli started by startCli() and collects what it said.
RunResult finishCli(pid_t pid, const std::filesystem::path& outDir, bool readStdout = true);

RunResult runCli(const std::filesystem::path& cwd, const std::filesystem::path& outDir, const char* locale,
                 const std::vector<std::string>& args, const char* stdoutPath = nullptr,
                 const std::function<void()>& inChild = {}, const char* program = nullptr);

// A copy of the built tarn-cli in `folder`, which another user can run
// wherever the build lies (a clone in a folder only its owner may enter).
std::filesystem::path reachableCliCopy(const std::filesystem::path& folder);
