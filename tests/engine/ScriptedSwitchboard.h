#pragma once
// A scripted switchboard on 127.0.0.1 for conversation tests. The test body
// plays the server: it accepts the client's connection, reads the lines the
// client sends (with the payload of MSG) and writes replies. Every wait
// pumps the owner thread's queued calls, so the session under test keeps
// running while the test waits for its traffic. Test thread only.

#include <string>
#include <vector>

namespace testsupport {

struct ScriptedLine
{
    std::string line;               // without CR LF
    std::vector<std::string> words; // the line split at spaces
    std::string payload;            // MSG only
};

class ScriptedSwitchboard
{
public:
    ScriptedSwitchboard();
    ~ScriptedSwitchboard();

    ScriptedSwitchboard(const ScriptedSwitchboard&) = delete;
    ScriptedSwitchboard& operator=(const ScriptedSwitchboard&) = delete;

    int GetPort() const { return m_port; }

    // Waits for the next client; it becomes the current one (an earlier
    // client stays open until CloseClient or destruction).
    bool Accept(int timeoutMs = 10000);
    // Next line from the current client; false on timeout or close.
    bool Read(ScriptedLine& out, int timeoutMs = 10000);
    // Reads until a line with this command code arrives (others skipped).
    bool ReadCommand(const std::string& code, ScriptedLine& out, int timeoutMs = 10000);
    // True when nothing more arrives within the time.
    bool ExpectSilence(int milliseconds);
    void Send(const std::string& text);
    // "MSG sender name length" + payload.
    void SendMessage(const std::string& sender, const std::string& payload);
    void CloseClient();

private:
    bool FillUntil(size_t wanted, int timeoutMs);
    bool TakeLine(std::string& line, int timeoutMs);

    int m_listenFd = -1;
    int m_port = 0;
    std::vector<int> m_clients;
    int m_client = -1;
    std::string m_buffer;
    bool m_closed = false;
};

// Payload of a chat line as a client sends it.
std::string ChatPayload(const std::string& text, const std::string& format = "FN=Arial; EF=BI; CO=ff; CS=0; PF=22");
std::string TypingPayload(const std::string& address);

} // namespace testsupport
