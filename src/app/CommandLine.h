#pragma once

#include <optional>
#include <string>

// What the program was asked on its command line, read before a display or a bus is touched.
// The program takes no arguments of its own but the help and the version; the options Qt documents
// for every Qt program (-platform, -display, -style, -name, -geometry and the like) are left to Qt.
class CommandLine {
public:
    enum class Request {
        run,
        help,
        version,
        // An unknown option or a stray argument: the one-line usage, status 2.
        misuse,
    };

    static CommandLine parse(int argc, const char* const* argv);

    Request request() const { return m_request; }
    // Whether -platform chose the window system, and the plugin it named (without its options).
    bool choosesPlatform() const { return m_platform.has_value(); }
    std::string platformName() const;
    // The X display -display named; nothing when none was given.
    const std::optional<std::string>& display() const { return m_display; }

    // What to print for the request (ending in a newline), and the status to end with; nothing
    // for `run`.
    std::string answer() const;
    int exitStatus() const;

private:
    Request m_request = Request::run;
    std::optional<std::string> m_platform;
    std::optional<std::string> m_display;
    // What was wrong, naming the argument.
    std::string m_misuse;
};
