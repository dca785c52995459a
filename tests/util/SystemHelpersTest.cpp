/*
 * Tests directory creation and its modes, opening a file through an xdg-open found first on PATH,
 * and the local IPv4 address format. Each test works in a temporary directory that TempDir removes
 * recursively when the test ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <sys/stat.h>

#include <wx/filename.h>
#include <wx/utils.h>

#include "util/SystemHelpers.h"

namespace
{
class TempDir
{
public:
    TempDir()
    {
        char pattern[] = "/tmp/wrenlix-util-XXXXXX";
        // mkdtemp rewrites the XXXXXX inside the array and creates the directory, so the unique
        // path is copied into m_path before the array goes out of scope.
        m_path = ::mkdtemp(pattern);
    }
    ~TempDir() { wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE); }
    wxString Sub(const wxString& relative) const { return m_path + wxT("/") + relative; }

private:
    wxString m_path;
};

mode_t ModeOf(const wxString& path)
{
    struct stat info;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits; a path that cannot be read gives 0.
    return ::stat(path.fn_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

mode_t CurrentUmask()
{
    // A umask can only be read by setting it, so the old mask is put back straight away.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::string ReadFile(const wxString& path)
{
    std::ifstream in(std::string(path.fn_str()));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(EnsureDirectory, CreatesMissingParentsOnceOnly)
{
    TempDir temp;
    const wxString nested = temp.Sub(wxT("a/b/c"));
    EXPECT_TRUE(EnsureDirectory(nested));
    EXPECT_TRUE(wxFileName::DirExists(nested));
    // A default-mode directory gets 0777 minus the umask; with umask 022 that is 0755.
    EXPECT_EQ(ModeOf(nested), 0777 & ~CurrentUmask());
    // Returns true only when it created something.
    EXPECT_FALSE(EnsureDirectory(nested)); // already there: nothing done

    // A plain file in the way cannot become a directory.
    std::ofstream(std::string(temp.Sub(wxT("file")).fn_str())) << "x";
    // Fails because "file" is a regular file, so nothing can be created under it.
    EXPECT_FALSE(EnsureDirectory(temp.Sub(wxT("file/sub"))));
}

TEST(EnsureDirectory, PrivateFolderIsOwnerOnly)
{
    TempDir temp;
    const wxString data = temp.Sub(wxT("data/account"));
    EXPECT_TRUE(EnsurePrivateDirectory(data));
    EXPECT_EQ(ModeOf(data), 0700u);
    EXPECT_EQ(ModeOf(temp.Sub(wxT("data"))), 0700u);

    const wxString open = temp.Sub(wxT("open"));
    ASSERT_EQ(::mkdir(open.fn_str(), 0755), 0);
    // Returns false for a directory that already exists, yet still narrows its mode to 0700.
    EXPECT_FALSE(EnsurePrivateDirectory(open));
    EXPECT_EQ(ModeOf(open), 0700u);
}

TEST(OpenWithDefaultApplication, PassesThePathAsOneArgument)
{
    TempDir temp;
    // A stand-in opener appends one line per call: its argument count and
    // first argument.
    const wxString bin = temp.Sub(wxT("bin"));
    ASSERT_TRUE(EnsureDirectory(bin));
    const wxString record = temp.Sub(wxT("record"));
    const wxString opener = bin + wxT("/xdg-open");
    {
        std::ofstream script(std::string(opener.fn_str()));
        // Each run appends "$#|$1", so a call with one argument "/tmp/x/a.log" records
        // "1|/tmp/x/a.log".
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << record.fn_str() << "'\n";
    }
    ::chmod(opener.fn_str(), 0755);

    wxString oldPath;
    wxGetEnv(wxT("PATH"), &oldPath);
    // bin goes first on PATH so its xdg-open is found before any other. PATH is restored before
    // the asserts below can end the test.
    wxSetEnv(wxT("PATH"), bin + wxT(":") + oldPath);
    const auto waitForLine = [&](const std::string& line) {
        // Polls up to 400 times 25 ms (10 s), because the opener may run after the call returns.
        // The leading "\n" lets the first line match as a whole line.
        for (int i = 0; i < 400; ++i) {
            if (("\n" + ReadFile(record)).find("\n" + line + "\n") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    };

    // This file is never created, and the final record check expects no line for it.
    OpenWithDefaultApplication(temp.Sub(wxT("missing.log")));

    const wxString hostile = temp.Sub(wxT("-x; touch pwned $(id).log"));
    std::ofstream(std::string(hostile.fn_str())) << "log";
    OpenWithDefaultApplication(hostile);
    // The path holds a leading dash, a semicolon, a space and $(...). The expected line "1|path"
    // shows it arrived as one unchanged argument.
    const std::string hostileLine = "1|" + std::string(hostile.fn_str());
    const bool hostileOpened = waitForLine(hostileLine);

    // A later call on the same path: once its line is there, every earlier
    // call that was going to run the opener has done so.
    const wxString marker = temp.Sub(wxT("marker.log"));
    std::ofstream(std::string(marker.fn_str())) << "log";
    OpenWithDefaultApplication(marker);
    const std::string markerLine = "1|" + std::string(marker.fn_str());
    const bool markerOpened = waitForLine(markerLine);
    wxSetEnv(wxT("PATH"), oldPath);

    ASSERT_TRUE(hostileOpened && markerOpened) << ReadFile(record);
    // The missing file opened nothing; the other path came as one argument.
    EXPECT_EQ(ReadFile(record), hostileLine + "\n" + markerLine + "\n");
    // Checks that the touch command inside the file name never ran in the current directory.
    EXPECT_FALSE(wxFileName::FileExists(wxT("pwned")));
}

TEST(GetLocalIPAddress, IsDottedIPv4OrEmpty)
{
    const wxString address = GetLocalIPAddress();
    if (!address.empty()) {
        in_addr parsed;
        // inet_pton returns 1 only for a valid dotted IPv4 address; an empty result is accepted
        // without the check.
        EXPECT_EQ(::inet_pton(AF_INET, address.mb_str(), &parsed), 1) << address;
    }
}
