#pragma once

#include <chrono>
#include <string>
#include <string_view>

// Asks a D-Bus message bus, over a socket of its own and within a deadline, whether it
// answers: it authenticates and sends Hello, as every client's first exchange, and waits for
// the reply. The bus library's own connect waits for that exchange without any limit, so a bus
// that accepts connections and never replies would hold up whoever connects first.
// Plain POSIX, no Qt: it runs before the application object exists. Any thread.
class DBusProbe {
public:
    enum class Outcome {
        answers, // the bus replied to Hello
        silent, // a socket accepted the connection but the reply did not come in time
        absent, // no listed address could be connected to, so a client fails at once
        unchecked, // the address uses a transport this probe does not speak
    };

    // Tries the address's entries (';'-separated) in order, as a client does; only "unix"
    // entries with a path or an abstract name are spoken to.
    static Outcome probe(std::string_view address, std::chrono::milliseconds deadline);

    // The address the bus library would use for the session or the system bus: the
    // environment's, else the standard socket; empty when there is none to name.
    static std::string sessionBusAddress();
    static std::string systemBusAddress();

    // Undoes the %XX escapes of an address value.
    static std::string unescapeValue(std::string_view value);
};
