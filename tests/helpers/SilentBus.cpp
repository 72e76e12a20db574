// A stand-in for a D-Bus bus that has stopped working: it listens on a socket and accepts every
// connection, but in "mute" mode never sends a byte, and in "hello" mode finishes the
// handshake and answers Hello (so clients count as connected) but nothing after it.
//
// usage: mireval_silent_bus mute|hello <socket-path>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// One accepted connection. Its input keeps the bytes received but not yet consumed, so a line or
// message split over several reads is completed by a later one.
struct Client {
    int fd = -1;
    std::string input;
    bool begun = false; // the text handshake is over
    bool answeredHello = false;
    // Counted from 1 in order of acceptance; the third connection gets the unique name ":1.3".
    int number = 0;
};

// Alignment is counted from the start of the string, so a part built separately must later be
// placed at an aligned offset. For example, 13 bytes padded to 8 gain three zeros.
void pad(std::string& out, std::size_t alignment)
{
    while (out.size() % alignment != 0)
        out.push_back('\0');
}

// Writes the lowest byte first whatever the host's order: 258 becomes 2, 1, 0, 0.
void putUint32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

void putStringField(std::string& out, char code, char type, const std::string& value)
{
    // A header field is a structure and so starts on a multiple of 8. Its code and one-letter type
    // signature take four bytes, which leaves the length after them aligned for a 32-bit number.
    pad(out, 8);
    out += {code, '\1', type, '\0'};
    // A signature's length is a single byte, while a string's takes four. Neither counts the
    // closing NUL.
    if (type == 'g') {
        out.push_back(static_cast<char>(value.size()));
    } else {
        putUint32(out, static_cast<uint32_t>(value.size()));
    }
    out += value;
    out.push_back('\0');
}

// Fields are built on their own and placed at byte 16 of the message, a multiple of 8, so the
// padding worked out inside them still holds there.
std::string helloReply(uint32_t serial, const std::string& uniqueName)
{
    std::string fields;
    pad(fields, 8);
    // The reply serial field carries the call's own serial, by which the client matches the answer
    // to its Hello.
    fields += {'\5', '\1', 'u', '\0'};
    putUint32(fields, serial);
    putStringField(fields, 6, 's', uniqueName);
    putStringField(fields, 7, 's', "org.freedesktop.DBus");
    putStringField(fields, 8, 'g', "s");
    std::string body;
    putUint32(body, static_cast<uint32_t>(uniqueName.size()));
    body += uniqueName;
    body.push_back('\0');
    // Little-endian, method return, no reply expected, protocol version 1.
    std::string message {'l', '\2', '\1', '\1'};
    putUint32(message, static_cast<uint32_t>(body.size()));
    putUint32(message, 1);
    // The length is taken before the padding that follows the fields, because the protocol does
    // not count that padding in it.
    putUint32(message, static_cast<uint32_t>(fields.size()));
    message += fields;
    pad(message, 8);
    return message + body;
}

// The caller must make sure that four bytes exist at the offset. The cast to unsigned char keeps
// bytes of 0x80 and above from being sign-extended.
uint32_t readUint32(const std::string& text, std::size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(text[offset + static_cast<std::size_t>(i)]);
    return value;
}

void sendAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
        // peer into an error return instead of a SIGPIPE that would end the process.
        const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += static_cast<std::size_t>(sent);
    }
}

// The "hello" mode's part of the conversation.
void converse(Client& client)
{
    while (!client.begun) {
        // A D-Bus client sends one NUL byte ahead of its first handshake line.
        if (!client.input.empty() && client.input[0] == '\0')
            client.input.erase(0, 1);
        const auto end = client.input.find("\r\n");
        if (end == std::string::npos)
            return;
        const std::string line = client.input.substr(0, end);
        client.input.erase(0, end + 2);
        if (line.starts_with("AUTH"))
            sendAll(client.fd, "OK 0123456789abcdef0123456789abcdef\r\n");
        else if (line.starts_with("NEGOTIATE_UNIX_FD"))
            sendAll(client.fd, "AGREE_UNIX_FD\r\n");
        else if (line.starts_with("BEGIN"))
            client.begun = true;
        else
            sendAll(client.fd, "ERROR\r\n");
    }
    // Bytes that arrived together with BEGIN are handled in the same call. The size is the 16
    // fixed bytes plus the fields, rounded up to 8, plus the body: 110 bytes of fields and 5 of
    // body make 126, then 128, then 133.
    while (client.input.size() >= 16) {
        const std::size_t header = 16 + readUint32(client.input, 12);
        const std::size_t total = (header + 7) / 8 * 8 + readUint32(client.input, 4);
        if (client.input.size() < total)
            return;
        const uint32_t serial = readUint32(client.input, 8);
        // The message is removed before the Hello check, so later calls are consumed and left
        // unanswered.
        client.input.erase(0, total);
        if (!client.answeredHello) {
            client.answeredHello = true;
            sendAll(client.fd, helloReply(serial, ":1." + std::to_string(client.number)));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "mute") != 0 && std::strcmp(argv[1], "hello") != 0)) {
        std::fputs("usage: mireval_silent_bus mute|hello <socket-path>\n", stderr);
        return 2;
    }
    const bool hello = std::strcmp(argv[1], "hello") == 0;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[2], sizeof address.sun_path - 1);
    ::unlink(argv[2]);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 64) != 0) {
        std::perror("mireval_silent_bus");
        return 1;
    }
    std::vector<Client> clients;
    int accepted = 0;
    for (;;) {
        std::vector<pollfd> watched {{listener, POLLIN, 0}};
        // In mute mode no event is asked for, so poll reports a client only for a hangup or an
        // error, and bytes it sends do not wake the loop.
        for (const Client& client : clients)
            watched.push_back({client.fd, static_cast<short>(hello ? POLLIN : 0), 0});
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            return 1;
        if (watched[0].revents & POLLIN) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                Client client;
                client.fd = fd;
                client.number = ++accepted;
                clients.push_back(std::move(client));
            }
        }
        // Client i was watched at index i + 1. Going backwards keeps that true for the clients
        // still to visit after an erase, and the bound skips a client accepted in this round,
        // which has no entry yet.
        for (std::size_t i = clients.size(); i-- > 0;) {
            if (i + 1 >= watched.size() || watched[i + 1].revents == 0)
                continue;
            char chunk[4096];
            const ssize_t got = ::recv(clients[i].fd, chunk, sizeof chunk, 0);
            if (got <= 0) {
                ::close(clients[i].fd);
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            clients[i].input.append(chunk, static_cast<std::size_t>(got));
            converse(clients[i]);
        }
    }
}
