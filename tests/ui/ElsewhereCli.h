#pragma once
// wrenlix-cli signed in as an account in its own process and data folder:
// "another place" for the desktop program's tests and pictures.
#include "uisupport/TestAccounts.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace mainwindowtest {

using uitest::kPassword;

// The account signed in at another place: wrenlix-cli with its own data
// folder, signed in until its input closes.
class ElsewhereCli
{
public:
    ElsewhereCli(const testsupport::TestServerProcess& server, const std::string& account)
    {
        char folder[] = "/tmp/wrenlix-elsewhere-XXXXXX";
        if (!mkdtemp(folder))
            return;
        m_folder = folder;
        const std::string passwordFile = m_folder + "/pw";
        std::ofstream(passwordFile) << kPassword << "\n";
        const std::vector<std::string> args = {
            WRENLIX_BINARY_DIR "/wrenlix-cli",
            "--account", account,
            "--data-dir", m_folder + "/data",
            "--set", "server=127.0.0.1:" + std::to_string(server.GetNotificationPort()),
            "--set", "passportUrl=" + server.GetPassportUrl(),
            "--set", "passportCaFile=" + server.GetCaFile(),
            "--password-file", passwordFile,
        };
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        int input[2];
        if (pipe2(input, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        m_input = input[1];
    }

    // Closing its input signs it out; it must end by itself with status 0.
    ~ElsewhereCli()
    {
        if (m_input >= 0)
            close(m_input);
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wrenlix-cli status " << status;
        }
        if (!m_folder.empty())
            wxFileName::Rmdir(wxString::FromUTF8(m_folder.c_str()), wxPATH_RMDIR_RECURSIVE);
    }

    bool IsRunning() const { return m_pid > 0; }

private:
    std::string m_folder;
    pid_t m_pid = -1;
    int m_input = -1;
};

} // namespace mainwindowtest
