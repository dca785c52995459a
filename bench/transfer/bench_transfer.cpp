// Throughput of a direct file transfer on loopback (P2PFileSender to
// P2PFileReceiver, handshake included) beside a plain TCP copy of the same
// file on loopback, in several rounds that alternate which path goes first.
// The file holds no repeated block, so data written at a wrong offset shows
// as a difference. Prints the median MiB/s of each path and their ratio; it
// never fails on a number, but a run that did not complete or delivered
// other bytes is left out of the figures and makes the exit status 1.
//
// Usage: bench_transfer [MiB [rounds]]   (default 256 MiB, 3 rounds; MiB
// may be a fraction)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>

#include "transfer/DirectHandshake.h"
#include "transfer/P2PFileReceiver.h"
#include "transfer/P2PFileSender.h"

namespace {

using Clock = std::chrono::steady_clock;

class WaitingSink : public TransferWorkerSink
{
public:
    void OnWorkerReport(const TransferWorkerReport& report) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (report.kind == TransferWorkerReport::Kind::Completed)
            m_completed = true;
        if (report.kind == TransferWorkerReport::Kind::Ended)
            m_ended = true;
        m_changed.notify_all();
    }
    bool WaitEnded()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [&] { return m_ended; });
        return m_completed;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_completed = false;
    bool m_ended = false;
};

// Random bytes from one stream over the whole file: no block repeats.
void MakeFile(const std::string& path, size_t size)
{
    std::vector<uint8_t> block(1 << 20);
    std::mt19937 random(42);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (size_t done = 0; done < size; done += block.size()) {
        for (auto& b : block)
            b = uint8_t(random());
        if (write(fd, block.data(), std::min(block.size(), size - done)) < 0)
            break;
    }
    close(fd);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The reference: read the file and push it through a loopback socket to a
// reader that writes it out, 64 KiB at a time.
double PlainTcpCopy(const std::string& from, const std::string& to)
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);

    const auto start = Clock::now();
    std::thread reader([&] {
        int peer = accept(listener, nullptr, nullptr);
        int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char> buffer(256 * 1024);
        ssize_t got;
        while ((got = read(peer, buffer.data(), buffer.size())) > 0)
            if (write(out, buffer.data(), size_t(got)) < 0)
                break;
        close(out);
        close(peer);
    });
    int sender = socket(AF_INET, SOCK_STREAM, 0);
    connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int in = open(from.c_str(), O_RDONLY);
    std::vector<char> buffer(64 * 1024);
    ssize_t got;
    while ((got = read(in, buffer.data(), buffer.size())) > 0)
        for (ssize_t sent = 0; sent < got;) {
            ssize_t n = write(sender, buffer.data() + sent, size_t(got - sent));
            if (n <= 0)
                break;
            sent += n;
        }
    close(in);
    close(sender);
    reader.join();
    close(listener);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double DirectTransfer(const std::string& from, const std::string& to, uint64_t size, bool& completed)
{
    const TransferNonce nonce = NewTransferNonce();
    DirectTransferPlan plan;
    plan.sessionId = 1;
    plan.totalSize = size;
    plan.baseIdentifier = 7;
    plan.nonce = nonce;
    DirectTransferPlan sendPlan = plan, receivePlan = plan;
    sendPlan.path = from;
    receivePlan.fd = open(to.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    WaitingSink sendSink, receiveSink;
    P2PFileReceiver receiver(receivePlan, &receiveSink);
    P2PFileSender sender(sendPlan, &sendSink);
    const auto start = Clock::now();
    int port = receiver.Listen(0, 0);
    sender.SetPeer("127.0.0.1", port);
    receiver.StartThread();
    sender.StartThread();
    completed = sendSink.WaitEnded() && receiveSink.WaitEnded();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    receiver.RequestStop();
    return seconds;
}

bool SameContent(const std::string& a, const std::string& b)
{
    FILE* fa = fopen(a.c_str(), "rb");
    FILE* fb = fopen(b.c_str(), "rb");
    bool same = fa && fb;
    std::vector<char> ba(1 << 20), bb(1 << 20);
    while (same) {
        size_t na = fread(ba.data(), 1, ba.size(), fa), nb = fread(bb.data(), 1, bb.size(), fb);
        same = na == nb && std::memcmp(ba.data(), bb.data(), na) == 0;
        if (na == 0)
            break;
    }
    if (fa)
        fclose(fa);
    if (fb)
        fclose(fb);
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer initializer;
    const double mib = argc > 1 ? std::atof(argv[1]) : 256;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const uint64_t size = uint64_t(mib * 1024 * 1024);
    char folderTemplate[] = "/tmp/wrenlix-bench-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    const std::string source = folder + "/source.bin", plain = folder + "/plain.bin", direct = folder + "/direct.bin";
    MakeFile(source, size);

    std::vector<double> plainSeconds, directSeconds;
    int failed = 0;
    auto runPlain = [&](int round) {
        const double seconds = PlainTcpCopy(source, plain);
        const bool same = SameContent(source, plain);
        std::printf("round %d: plain TCP copy      %.3f s%s\n", round, seconds, same ? "" : "  [DIFFERENT]");
        if (same)
            plainSeconds.push_back(seconds);
        else
            ++failed;
    };
    auto runDirect = [&](int round) {
        bool completed = false;
        const double seconds = DirectTransfer(source, direct, size, completed);
        const bool same = completed && SameContent(source, direct);
        std::printf("round %d: direct P2P transfer %.3f s%s\n", round, seconds,
                    same ? "" : "  [NOT COMPLETE OR DIFFERENT]");
        if (same)
            directSeconds.push_back(seconds);
        else
            ++failed;
        unlink(direct.c_str());
    };
    for (int round = 1; round <= rounds; ++round) {
        // Alternate the order: the path that runs first pays for cold caches.
        if (round % 2) {
            runPlain(round);
            runDirect(round);
        } else {
            runDirect(round);
            runPlain(round);
        }
    }

    const double plainRate = plainSeconds.empty() ? 0 : mib / Median(plainSeconds);
    const double directRate = directSeconds.empty() ? 0 : mib / Median(directSeconds);
    std::printf("file size             %.2f MiB, %d round(s), medians of the good runs\n", mib, rounds);
    std::printf("plain TCP copy        %8.1f MiB/s (%zu good runs)\n", plainRate, plainSeconds.size());
    std::printf("direct P2P transfer   %8.1f MiB/s (%zu good runs)\n", directRate, directSeconds.size());
    if (plainRate > 0)
        std::printf("direct / plain        %8.2f\n", directRate / plainRate);
    std::printf("identical bytes in every run: %s\n", failed == 0 ? "yes" : "NO");

    for (const std::string& path : {source, plain, direct})
        unlink(path.c_str());
    rmdir(folder.c_str());
    return failed == 0 ? 0 : 1;
}
