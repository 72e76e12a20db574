#pragma once

#include <string>

// What the program was asked on its command line, read before a display or a bus is touched.
// The program takes no arguments of its own but the help and the version; Qt's own options
// (-platform, -display, -style and the like) are left to Qt.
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
    // Whether -platform chose the window system.
    bool choosesPlatform() const { return m_choosesPlatform; }

    // What to print for the request (ending in a newline), and the status to end with; nothing
    // for `run`.
    std::string answer() const;
    int exitStatus() const;

private:
    Request m_request = Request::run;
    bool m_choosesPlatform = false;
    // What was wrong, naming the argument.
    std::string m_misuse;
};
