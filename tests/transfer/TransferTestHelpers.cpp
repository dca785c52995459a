/*
 * Support for the transfer tests. ScratchFolder makes a unique folder with mkdtemp under TMPDIR,
 * or /tmp when that is unset or empty, and deletes the whole tree when destroyed. PatternBytes
 * yields repeatable content, and the file helpers read, write and list plain files.
 * ReportCollector takes worker reports from any thread under one mutex and wakes WaitFor through a
 * condition variable, so the test thread can block until a report of a given kind has arrived.
 */
#include "TransferTestHelpers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace transfertest {

namespace {

// Removes depth first. lstat keeps a symbolic link to a folder from being followed; the link is
// unlinked instead. Errors are ignored, and the folder itself goes last, once it is empty.
void RemoveTree(const std::string& path)
{
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            std::string child = path + "/" + name;
            struct stat info{};
            if (lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                RemoveTree(child);
            else
                unlink(child.c_str());
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

} // namespace

ScratchFolder::ScratchFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/wrenlix-transfer-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // On failure m_path stays empty, and the destructor then removes nothing.
    if (mkdtemp(buffer.data()))
        m_path = buffer.data();
}

ScratchFolder::~ScratchFolder()
{
    if (!m_path.empty())
        RemoveTree(m_path);
}

std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    // The same size and seed always give the same bytes. Each byte is bits 16 to 23 of the next
    // step of a linear congruential sequence; size 0 gives an empty vector.
    uint32_t state = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = uint8_t(state >> 16);
    }
    return bytes;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // trunc replaces any earlier content. Write errors are not reported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    // Sorting makes the result independent of readdir's order.
    std::sort(names.begin(), names.end());
    return names;
}

void ReportCollector::OnWorkerReport(const TransferWorkerReport& report)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_reports.push_back(report);
    // notify_all wakes every WaitFor caller, whatever kind each one waits for.
    m_changed.notify_all();
}

bool ReportCollector::WaitFor(TransferWorkerReport::Kind kind, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate runs before the first wait, so a report that is already stored returns true at
    // once. Once the timeout passes it returns false.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const auto& report : m_reports)
            if (report.kind == kind)
                return true;
        return false;
    });
}

std::vector<TransferWorkerReport> ReportCollector::Reports()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Returns a copy, so the caller can read it while workers keep adding.
    return m_reports;
}

TransferWorkerReport ReportCollector::First(TransferWorkerReport::Kind kind)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& report : m_reports)
        if (report.kind == kind)
            return report;
    return TransferWorkerReport();
}

bool ReportCollector::Has(TransferWorkerReport::Kind kind)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& report : m_reports)
        if (report.kind == kind)
            return true;
    return false;
}

} // namespace transfertest
