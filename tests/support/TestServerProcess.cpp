/*
 * Starts the Python test server as a child process with pipes on its standard input and output,
 * and reads its first output line as a flat JSON object of ready fields. On destruction it stops
 * the child and removes its config file and folder. The config constructor writes the JSON into a
 * fresh folder below /tmp and passes it with --config; the other constructor passes its arguments
 * straight through. GetInt and GetString read the parsed fields.
 */
#include "support/TestServerProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr int kStartupTimeoutMs = 30000;
// server.py's exit status when any of its handlers raised.
constexpr int kExitHandlerFailed = 70;

// The ready line is one flat JSON object of numbers and strings.
std::map<std::string, std::string> ParseFlatJson(const std::string& text)
{
    // Walks quoted keys from left to right. A quoted value is copied with each backslash replaced
    // by the character after it, and any other value is taken up to the next comma or closing
    // brace. For example {"port":4321,"host":"x"} gives port "4321" and host "x". Parsing stops at
    // the first key with no colon or no value after it.
    std::map<std::string, std::string> result;
    size_t at = 0;
    for (;;) {
        const size_t keyStart = text.find('"', at);
        if (keyStart == std::string::npos)
            break;
        const size_t keyEnd = text.find('"', keyStart + 1);
        const size_t colon = keyEnd == std::string::npos ? std::string::npos : text.find(':', keyEnd);
        if (colon == std::string::npos)
            break;
        const std::string key = text.substr(keyStart + 1, keyEnd - keyStart - 1);
        size_t valueStart = text.find_first_not_of(" \t", colon + 1);
        if (valueStart == std::string::npos)
            break;
        std::string value;
        if (text[valueStart] == '"') {
            size_t i = valueStart + 1;
            for (; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size())
                    ++i;
                value.push_back(text[i]);
            }
            at = i + 1;
        } else {
            const size_t valueEnd = text.find_first_of(",}", valueStart);
            value = text.substr(valueStart, valueEnd - valueStart);
            // With no comma or brace left, the value runs to the end of the text and the next
            // search for a key ends the loop.
            at = valueEnd == std::string::npos ? text.size() : valueEnd;
        }
        result[key] = value;
    }
    return result;
}

} // namespace

TestServerProcess::TestServerProcess(const std::string& configJson)
{
    char pattern[] = "/tmp/wrenlix-testserver-XXXXXX";
    if (!::mkdtemp(pattern))
        return;
    tempDir = pattern;
    configPath = tempDir + "/config.json";
    std::ofstream(configPath) << configJson;
    Start({std::string(WRENLIX_SOURCE_DIR) + "/tools/testserver/server.py", "--config", configPath});
}

TestServerProcess::TestServerProcess(const std::vector<std::string>& pythonArguments)
{
    Start(pythonArguments);
}

void TestServerProcess::Start(std::vector<std::string> pythonArguments)
{
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0)
        return;
    if (::pipe(fromChild) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return;
    }
    // The pipe ends this process keeps must not leak into the child.
    ::fcntl(toChild[1], F_SETFD, FD_CLOEXEC);
    ::fcntl(fromChild[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads toChild as standard input and writes fromChild as standard output; standard
    // error is inherited, so server tracebacks appear on this process's standard error.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::string python = "python3";
    // argv[0] is python3, so pythonArguments begin with the script path; posix_spawnp looks
    // python3 up on PATH.
    std::vector<char*> argv{python.data()};
    for (std::string& argument : pythonArguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    stdinFd = toChild[1];
    stdoutFd = fromChild[0];
    if (spawned != 0) {
        pid = -1;
        return;
    }

    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartupTimeoutMs);
    // Reads until a newline arrives or the 30 s startup deadline passes; the time left is
    // recomputed on each pass, so repeated partial reads cannot stretch the wait.
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        pollfd waitFor{stdoutFd, POLLIN, 0};
        if (left <= 0 || ::poll(&waitFor, 1, static_cast<int>(left)) <= 0)
            break;
        char chunk[512];
        const ssize_t count = ::read(stdoutFd, chunk, sizeof chunk);
        if (count <= 0)
            break;
        line.append(chunk, static_cast<size_t>(count));
    }
    if (line.find('\n') == std::string::npos)
        return;
    fields = ParseFlatJson(line.substr(0, line.find('\n')));
    // A line with no parsable key leaves running false.
    running = !fields.empty();
}

TestServerProcess::~TestServerProcess()
{
    // Closing stdin is the signal to quit. The child is then polled up to 500 times 10 ms apart,
    // about 5 s, before SIGTERM and a blocking wait.
    if (stdinFd >= 0)
        ::close(stdinFd);
    if (pid > 0) {
        // End of its standard input tells the server to quit; be firmer
        // when it does not.
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 500 && !ended; ++i) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, &status, 0);
        }
        // A handler that raised (its traceback is on standard error) fails
        // the test that ran against it, even if the test saw only a dropped
        // connection it expected.
        if (WIFEXITED(status) && WEXITSTATUS(status) == kExitHandlerFailed)
            ADD_FAILURE() << "the test server's handlers raised (see its traceback above)";
    }
    if (stdoutFd >= 0)
        ::close(stdoutFd);
    // The file goes first because rmdir only removes an empty directory.
    if (!configPath.empty())
        std::remove(configPath.c_str());
    if (!tempDir.empty())
        ::rmdir(tempDir.c_str());
}

int TestServerProcess::GetInt(const std::string& key) const
{
    const auto found = fields.find(key);
    // atoi also gives 0 for a value that is not a number, so 0 does not tell a missing key from a
    // non-numeric one.
    return found == fields.end() ? 0 : std::atoi(found->second.c_str());
}

std::string TestServerProcess::GetString(const std::string& key) const
{
    const auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second;
}

} // namespace testsupport
