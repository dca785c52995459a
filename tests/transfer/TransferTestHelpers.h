#pragma once
// Shared pieces of the transfer tests: scratch folders, files with known
// content, and a sink that collects worker reports across threads.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "transfer/TransferWorkerReport.h"

namespace transfertest {

// A fresh folder below the system's temporary folder, removed with its
// contents when the object goes.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed = 1);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Empty vector when the file does not exist.
std::vector<uint8_t> ReadFile(const std::string& path);
bool FileExists(const std::string& path);
std::vector<std::string> ListFolder(const std::string& path);

class ReportCollector : public TransferWorkerSink
{
public:
    void OnWorkerReport(const TransferWorkerReport& report) override;
    // Waits until a report of that kind arrived (true) or timeoutMs passed.
    bool WaitFor(TransferWorkerReport::Kind kind, int timeoutMs = 20000);
    std::vector<TransferWorkerReport> Reports();
    // The first report of that kind; kind Progress with bytes 0 when none.
    TransferWorkerReport First(TransferWorkerReport::Kind kind);
    bool Has(TransferWorkerReport::Kind kind);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<TransferWorkerReport> m_reports;
};

} // namespace transfertest
