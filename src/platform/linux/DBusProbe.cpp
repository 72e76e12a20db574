/*
 * Checks whether a message bus responds by speaking the start of the D-Bus protocol over a raw
 * non-blocking socket. probe walks the address entries, connectEntry opens a socket for one, and
 * helloAnswered authenticates, sends a hand-built Hello and waits for the start of a message. One
 * end time, fixed when probe starts, is passed down to every wait, so the steps share the deadline
 * instead of each getting its own. The first entry that connects decides the result.
 */
#include "platform/linux/DBusProbe.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it on every way out of a scope. Copying is disabled because two
// owners would close the same number twice.
class Socket {
public:
    explicit Socket(int fd)
        : m_fd(fd)
    {
    }
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

int remainingMs(Clock::time_point end)
{
    // A passed deadline becomes 0, which makes poll check once and return. A negative value would
    // make it wait without limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on the socket until `end`.
bool waitFor(int fd, short events, Clock::time_point end)
{
    for (;;) {
        pollfd entry {.fd = fd, .events = events, .revents = 0};
        const int ready = ::poll(&entry, 1, remainingMs(end));
        // An error or hang-up alone also wakes poll, but does not count as the requested event.
        if (ready > 0)
            return (entry.revents & events) != 0;
        // After an interrupting signal the loop polls again with the time then left, so repeated
        // signals cannot stretch the deadline.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool sendAll(int fd, std::string_view bytes, Clock::time_point end)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE could end
        // the program.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        // Waiting happens only when the socket buffer is full, so a short message normally goes
        // out without a poll.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT, end))
            continue;
        return false;
    }
    return true;
}

// Reads until `enough` holds for what came so far, the peer closes or the deadline passes.
template<typename Enough> bool receiveUntil(int fd, std::string& input, Enough enough, Clock::time_point end)
{
    std::array<char, 512> chunk {};
    // The condition is tested before reading, so bytes already in the input from an earlier step
    // can satisfy it without another wait.
    while (!enough(input)) {
        if (!waitFor(fd, POLLIN, end))
            return false;
        const ssize_t got = ::recv(fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (got > 0)
            input.append(chunk.data(), static_cast<std::size_t>(got));
        else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
    }
    return true;
}

// Alignment counts from the start of the string, so the string must itself land on an aligned
// offset in the final message.
void pad(std::string& out, std::size_t alignment)
{
    while (out.size() % alignment != 0)
        out.push_back('\0');
}

void putUint32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

// One header field of a message: code, signature, string value.
void putField(std::string& out, char code, char type, std::string_view value)
{
    // Each header field is a struct, which D-Bus aligns to 8. The four bytes after the padding
    // (code, signature length 1, type, terminator) put the string length on a 4-byte boundary. The
    // length excludes the closing null: "Hello" is sent as 5 but takes 6 bytes.
    pad(out, 8);
    out.push_back(code);
    out.push_back('\1');
    out.push_back(type);
    out.push_back('\0');
    putUint32(out, static_cast<uint32_t>(value.size()));
    out.append(value);
    out.push_back('\0');
}

// The bus's Hello call, little-endian, serial 1, no body.
std::string helloMessage()
{
    std::string fields;
    putField(fields, 1, 'o', "/org/freedesktop/DBus");
    putField(fields, 2, 's', "org.freedesktop.DBus");
    putField(fields, 3, 's', "Hello");
    putField(fields, 6, 's', "org.freedesktop.DBus");
    // Byte order mark for little-endian, message type 1 (method call), no flags, protocol version
    // 1. putUint32 writes the low byte first to match the mark.
    std::string message {'l', '\1', '\0', '\1'};
    putUint32(message, 0); // body length
    putUint32(message, 1); // serial
    // The length leaves out the padding after the last field. The four fields take 109 bytes, so
    // the header ends at 16 + 109 = 125 and is then padded to 128.
    putUint32(message, static_cast<uint32_t>(fields.size()));
    message += fields; // the fields start at offset 16, already 8-aligned
    pad(message, 8);
    return message;
}

std::string hex(std::string_view text)
{
    static constexpr std::string_view digits = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        out.push_back(digits[(static_cast<unsigned char>(c) >> 4) & 0xF]);
        out.push_back(digits[static_cast<unsigned char>(c) & 0xF]);
    }
    return out;
}

// Finds one key's value in an entry: for "unix:path=/a,guid=1" and "path" it gives "/a". The text
// is split at commas before unescaping, so an escaped comma stays part of its value. The check for
// '=' keeps a longer key with the same beginning from matching.
std::optional<std::string> valueOf(std::string_view entry, std::string_view key)
{
    const auto colon = entry.find(':');
    std::string_view rest = colon == std::string_view::npos ? std::string_view() : entry.substr(colon + 1);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const auto pair = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (pair.starts_with(key) && pair.size() > key.size() && pair[key.size()] == '=')
            return DBusProbe::unescapeValue(pair.substr(key.size() + 1));
    }
    return std::nullopt;
}

// A connected socket for a "unix" entry; -1 when it cannot be connected; nothing when the
// entry is not one this probe speaks.
std::optional<int> connectEntry(std::string_view entry)
{
    if (!entry.starts_with("unix:"))
        return std::nullopt;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    socklen_t length = 0;
    if (const auto path = valueOf(entry, "path")) {
        // The path must leave room for its terminating null, which the zeroed struct already
        // supplies and the length below counts.
        if (path->empty() || path->size() >= sizeof address.sun_path)
            return -1;
        std::memcpy(address.sun_path, path->data(), path->size());
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path->size() + 1);
    } else if (const auto name = valueOf(entry, "abstract")) {
        if (name->size() + 1 > sizeof address.sun_path)
            return -1;
        // An abstract name is marked by a leading null byte, here left at zero. Its length must be
        // exact, as further null bytes would become part of the name.
        std::memcpy(address.sun_path + 1, name->data(), name->size());
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name->size());
    } else {
        return std::nullopt;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // A local socket connects at once or fails at once (a full backlog counts as no answer).
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 && errno != EINPROGRESS
        && errno != EAGAIN) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Runs the client's side of the handshake. The protocol opens with a single null byte, then
// EXTERNAL names the user by the hex form of the decimal id: 1000 becomes "31303030".
bool helloAnswered(int fd, Clock::time_point end)
{
    const std::string auth
        = std::string(1, '\0') + "AUTH EXTERNAL " + hex(std::to_string(::getuid())) + "\r\n";
    if (!sendAll(fd, auth, end))
        return false;
    std::string input;
    const auto lineEnd = [](const std::string& text) { return text.find("\r\n") != std::string::npos; };
    if (!receiveUntil(fd, input, lineEnd, end) || !input.starts_with("OK "))
        return false;
    // The server sends no answer to BEGIN, so Hello can follow in the same write.
    if (!sendAll(fd, "BEGIN\r\n" + helloMessage(), end))
        return false;
    // Only the OK line is removed; bytes received after it already belong to the first message.
    input.erase(0, input.find("\r\n") + 2);
    // Any message back (the reply, or an error) shows that the bus is at work.
    const auto wholeHeader = [](const std::string& text) { return text.size() >= 16; };
    return receiveUntil(fd, input, wholeHeader, end) && (input[0] == 'l' || input[0] == 'B');
}

} // namespace

std::string DBusProbe::unescapeValue(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        unsigned byte = 0;
        if (value[i] == '%' && i + 2 < value.size()) {
            const auto parsed = std::from_chars(value.data() + i + 1, value.data() + i + 3, byte, 16);
            // Both digits must be consumed: "%2F" becomes "/", while "%2g" stops after one digit
            // and is copied unchanged, as is a '%' too close to the end.
            if (parsed.ec == std::errc() && parsed.ptr == value.data() + i + 3) {
                out.push_back(static_cast<char>(byte));
                i += 2;
                continue;
            }
        }
        out.push_back(value[i]);
    }
    return out;
}

DBusProbe::Outcome DBusProbe::probe(std::string_view address, std::chrono::milliseconds deadline)
{
    const Clock::time_point end = Clock::now() + deadline;
    bool unknownTransport = false;
    while (!address.empty()) {
        const auto semicolon = address.find(';');
        const std::string_view entry = address.substr(0, semicolon);
        address = semicolon == std::string_view::npos ? std::string_view() : address.substr(semicolon + 1);
        // Empty entries, such as the one between two semicolons, are skipped.
        if (entry.empty())
            continue;
        const auto fd = connectEntry(entry);
        if (!fd) {
            // The library tries this one where the probe cannot; its outcome is unknown.
            unknownTransport = true;
            break;
        }
        // This address cannot be connected to, so the next one gets its turn.
        if (*fd < 0)
            continue;
        const Socket socket(*fd);
        if (!waitFor(socket.fd(), POLLOUT, end))
            return Outcome::silent;
        // A connection that was still in progress reports its result through SO_ERROR once the
        // socket is writable. A failure there moves on to the next entry, like an immediate one.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            continue;
        return helloAnswered(socket.fd(), end) ? Outcome::answers : Outcome::silent;
    }
    return unknownTransport ? Outcome::unchecked : Outcome::absent;
}

std::string DBusProbe::sessionBusAddress()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return address;
    // The per-user bus of systemd sessions, which the library also looks for.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
        const std::string path = std::string(runtime) + "/bus";
        struct stat status { };
        // The path is named only if a socket is there, so a session without a per-user bus gives
        // an empty address, which probe reports as absent.
        if (::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))
            return "unix:path=" + path;
    }
    return {};
}

std::string DBusProbe::systemBusAddress()
{
    if (const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS"))
        return address;
    return "unix:path=/var/run/dbus/system_bus_socket";
}
