// The channel through which a second start brings the running program to
// the front: where its socket lives when the data folder's path is too long
// for one, and that clients which connect and say nothing hold up nobody.
#include "app/GuiTestSupport.h"
#include "app/InstanceChannel.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <wx/utils.h>

#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// A data folder whose "instance" path is too long for a socket address.
wxString LongDataFolder()
{
    return "/nonexistent/" + wxString('d', sizeof(sockaddr_un::sun_path));
}

// Connects to the socket and says nothing.
int ConnectSilently(const wxString& path)
{
    std::string name(path.utf8_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::copy(name.begin(), name.end(), address.sun_path);
    if (name[0] == '@')
        address.sun_path[0] = '\0';
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), length), 0) << path;
    return fd;
}

} // namespace

// Too long a path: a name in no shared folder, one per user and folder.
// With no private runtime folder it is an abstract name; the program
// listens there and a second start reaches it although two clients
// connected before it and stay silent.
TEST(InstanceChannel, ALongFolderUsesNoSharedFolderAndSilentClientsHoldUpNobody)
{
    const wxString folder = LongDataFolder();
    {
        const wxString tmp = wxT("/tmp");
        ScopedEnv runtime(wxT("XDG_RUNTIME_DIR"), &tmp); // not private: not used
        EXPECT_TRUE(InstanceSocketPath(folder).StartsWith(wxString::Format("@wrenlix-%lu-",
                                                                           static_cast<unsigned long>(::getuid()))))
            << InstanceSocketPath(folder);
    }
    ScopedEnv runtime(wxT("XDG_RUNTIME_DIR"), nullptr);
    const wxString path = InstanceSocketPath(folder);
    ASSERT_TRUE(path.StartsWith("@")) << path;
    EXPECT_NE(InstanceSocketPath(folder + "x"), path);

    int raised = 0;
    InstanceServer server(folder, [&raised] { ++raised; });
    ASSERT_TRUE(server.IsListening());
    // Each would hold the answer back for its whole time limit if clients
    // were served one after the other.
    std::vector<int> silent = {ConnectSilently(path), ConnectSilently(path)};
    EXPECT_TRUE(AskRunningInstanceToRaise(folder));
    guitest::PumpEvents(50);
    EXPECT_EQ(raised, 1);
    for (int fd : silent)
        ::close(fd);
}
