#pragma once
// Runs tools/testserver/server.py for the life of the object, with a JSON
// configuration given as text, and exposes the ports and files it reports
// in its ready line. The server ends when this object closes its standard
// input (destruction), so it never outlives the test; destruction adds a
// test failure when any of the server's handlers raised.
#include <map>
#include <string>
#include <vector>
#include <sys/types.h>

namespace testsupport {

class TestServerProcess
{
public:
    explicit TestServerProcess(const std::string& configJson);
    // Another Python script that prints the same kind of ready line and
    // ends with its standard input (the demo's "--serve-only" mode):
    // the script and its arguments.
    explicit TestServerProcess(const std::vector<std::string>& pythonArguments);
    ~TestServerProcess();

    TestServerProcess(const TestServerProcess&) = delete;
    TestServerProcess& operator=(const TestServerProcess&) = delete;

    // False when the server did not print its ready line in time.
    bool IsRunning() const { return running; }

    int GetNotificationPort() const { return GetInt("ns"); }
    int GetSwitchboardPort() const { return GetInt("sb"); }
    int GetGatewayPort() const { return GetInt("gateway"); }
    std::string GetPassportUrl() const { return GetString("passport_url"); }
    std::string GetCaFile() const { return GetString("ca_file"); }

    // A field of the ready line: 0 / empty when absent.
    int GetInt(const std::string& key) const;
    std::string GetString(const std::string& key) const;

private:
    void Start(std::vector<std::string> pythonArguments);

    std::string configPath;
    std::string tempDir;
    pid_t pid = -1;
    int stdinFd = -1;
    int stdoutFd = -1;
    bool running = false;
    std::map<std::string, std::string> fields;
};

} // namespace testsupport
