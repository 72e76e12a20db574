/*
 * Checks how a bus address is classed by connecting to it: a bus that runs, a socket that stays
 * mute, a path with no socket, and kinds of address that come back unchecked. The mute socket and
 * the private bus come first, because the table of cases is built from their addresses and both
 * must stay up while the loop probes them. A second test covers percent escapes in address values.
 */
#include "platform/linux/DBusProbe.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "PrivateBus.h"

namespace {

using namespace std::chrono_literals;

// A socket that takes connections into its backlog and never says a word.
class MuteListener {
public:
    explicit MuteListener(const std::string& path)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The struct starts zeroed and the copy stops one byte short of the array, so the path
        // keeps its terminating null.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        m_listening = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(m_fd, 8) == 0;
    }
    ~MuteListener() { ::close(m_fd); }
    MuteListener(const MuteListener&) = delete;
    MuteListener& operator=(const MuteListener&) = delete;
    bool isListening() const { return m_listening; }

private:
    int m_fd;
    bool m_listening = false;
};

TEST(DBusProbeTest, TellsABusThatAnswersFromOneThatDoesNot)
{
    QTemporaryDir dir;
    const std::string mutePath = dir.filePath(QStringLiteral("mute")).toStdString();
    const MuteListener mute(mutePath);
    ASSERT_TRUE(mute.isListening());
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());

    struct Case {
        std::string address;
        DBusProbe::Outcome outcome;
    };
    const std::string missing = "unix:path=" + dir.filePath(QStringLiteral("none")).toStdString();
    const std::vector<Case> cases {
        {bus.address().toStdString(), DBusProbe::Outcome::answers},
        {"unix:path=" + mutePath, DBusProbe::Outcome::silent},
        {missing, DBusProbe::Outcome::absent},
        // Entries that cannot be connected are passed over, as the library does.
        {missing + ";" + bus.address().toStdString(), DBusProbe::Outcome::answers},
        {missing + ";unix:path=" + mutePath, DBusProbe::Outcome::silent},
        {"tcp:host=localhost,port=1", DBusProbe::Outcome::unchecked},
        {"disabled:", DBusProbe::Outcome::unchecked},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(DBusProbe::probe(c.address, 250ms), c.outcome) << c.address;
        // Well above the 250ms given to the probe, so a slow machine still passes while a wait
        // that overruns by seconds fails.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << c.address;
    }
}

TEST(DBusProbeTest, UndoesTheEscapesOfAnAddressValue)
{
    EXPECT_EQ(DBusProbe::unescapeValue("/run/user/1000/a%20b%2c"), "/run/user/1000/a b,");
    // An escape with fewer than two digits, or with characters that are not hex, stays in the text
    // unchanged.
    EXPECT_EQ(DBusProbe::unescapeValue("trailing%2"), "trailing%2");
    EXPECT_EQ(DBusProbe::unescapeValue("bad%zz"), "bad%zz");
}

} // namespace
