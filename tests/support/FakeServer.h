#pragma once
// A scripted TCP peer on 127.0.0.1 for protocol tests. It listens on a free
// port at construction; Start() runs the script on its own thread against
// the first client that connects. Steps run in order; a read step that does
// not get what it expects within the time limit records a failure and ends
// the script.
//
//   FakeServer server;
//   server.ExpectLine("VER 1 MSNP10 CVR0").Send("VER 1 MSNP10\r\n").WaitForClose();
//   server.Start();
//   ... connect to 127.0.0.1:server.GetPort() ...
//   EXPECT_TRUE(server.Finish()) << server.Failures();
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FakeServer
{
public:
    // What a custom step gets: the accepted connection.
    class Peer
    {
    public:
        explicit Peer(int descriptor, int timeoutMs) : fd(descriptor), timeout(timeoutMs) {}
        // One line without its "\r\n" (or "\n"); false on timeout or close.
        bool ReadLine(std::string& line);
        bool ReadExactly(size_t count, std::string& bytes);
        // True when the client closed (or reset) the connection in time.
        bool WaitForClose();
        bool Write(const std::string& bytes);
        void Close();

    private:
        bool Fill();
        int fd;
        int timeout;
        std::string pending;
    };

    using Step = std::function<bool(Peer&, std::string& failure)>;

    explicit FakeServer(int stepTimeoutMs = 10000);
    ~FakeServer();

    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int GetPort() const { return port; }

    // --- Script (before Start) ---
    FakeServer& Send(const std::string& bytes);
    // The next line must equal `line` (without its line end).
    FakeServer& ExpectLine(const std::string& line);
    // The next line must start with `prefix`.
    FakeServer& ExpectLinePrefix(const std::string& prefix);
    // Reads exactly `count` bytes and compares them when `expected` is given.
    FakeServer& ExpectBytes(size_t count, const std::string& expected);
    // Keeps whatever line comes next (see GetCaptured()).
    FakeServer& CaptureLine();
    FakeServer& Pause(int milliseconds);
    // Waits until Release() is called (or the server is destroyed).
    FakeServer& WaitForRelease();
    FakeServer& WaitForClose();
    FakeServer& CloseConnection();
    FakeServer& Custom(Step step);

    void Start();
    // Lets a WaitForRelease step continue. Thread: any.
    void Release();
    // Waits for the script to end; true when every step passed.
    bool Finish(int timeoutMs = 20000);
    // True once the script has ended (passed or not).
    bool IsDone() const { return done.load(); }
    bool HasConnection() const { return accepted.load(); }

    std::string Failures() const;
    std::vector<std::string> GetCaptured() const;

private:
    void Run();

    int listenFd = -1;
    int port = 0;
    int stepTimeout;
    std::vector<Step> steps;
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<bool> accepted{false};
    std::atomic<bool> stopping{false};
    std::atomic<int> connectionFd{-1};

    mutable std::mutex mutex;
    std::condition_variable released;
    bool releaseFlag = false;
    std::string failures;
    std::vector<std::string> captured;
};

} // namespace testsupport
