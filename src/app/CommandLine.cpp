#include "app/CommandLine.h"

#include <array>

namespace {

constexpr std::string_view usage = "usage: mireval [--help] [--version]";

// Qt's own options that every Qt program takes (one dash or two), and whether each takes a value.
struct QtOption {
    std::string_view name;
    bool takesValue;
};
constexpr std::array qtOptions {
    QtOption {"platform", true},
    QtOption {"platformpluginpath", true},
    QtOption {"platformtheme", true},
    QtOption {"plugin", true},
    QtOption {"display", true},
    QtOption {"style", true},
    QtOption {"stylesheet", true},
    QtOption {"session", true},
    QtOption {"qwindowgeometry", true},
    QtOption {"qwindowicon", true},
    QtOption {"qwindowtitle", true},
    QtOption {"reverse", false},
};

const QtOption* qtOption(std::string_view argument)
{
    if (argument.starts_with("--"))
        argument.remove_prefix(1);
    if (!argument.starts_with('-'))
        return nullptr;
    argument.remove_prefix(1);
    for (const QtOption& option : qtOptions) {
        if (option.name == argument)
            return &option;
    }
    return nullptr;
}

} // namespace

CommandLine CommandLine::parse(int argc, const char* const* argv)
{
    CommandLine line;
    const auto misuse = [&line](std::string_view what, std::string_view argument, std::string_view problem) {
        line.m_request = Request::misuse;
        line.m_misuse = std::string(what) + " '" + std::string(argument) + "'" + std::string(problem);
        return line;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
        if (argument == "--help" || argument == "-h") {
            line.m_request = Request::help;
            return line;
        }
        if (argument == "--version" || argument == "-v") {
            line.m_request = Request::version;
            return line;
        }
        if (const QtOption* option = qtOption(argument)) {
            if (option->takesValue) {
                if (i + 1 >= argc)
                    return misuse("option", argument, " needs a value");
                ++i;
            }
            if (option->name == "platform")
                line.m_choosesPlatform = true;
            continue;
        }
        if (argument.starts_with('-'))
            return misuse("unknown option", argument, "");
        return misuse("unexpected argument", argument, "");
    }
    return line;
}

std::string CommandLine::answer() const
{
    switch (m_request) {
    case Request::run:
        return {};
    case Request::help:
        return std::string(usage)
            + "\n"
              "A system monitor that lives in the desktop's status area (the tray).\n"
              "\n"
              "  -h, --help     show this help and end\n"
              "  -v, --version  show the version and end\n"
              "\n"
              "Qt's own options (-platform, -display, -style, ...) are passed on to Qt.\n"
              "It needs an X display (under Wayland, XWayland). One copy runs per user; starting it\n"
              "again opens the running copy's dashboard. SIGTERM, SIGINT and SIGHUP end it in order.\n";
    case Request::version:
        return "mireval " MIREVAL_VERSION "\n";
    case Request::misuse:
        return "mireval: " + m_misuse + " (" + std::string(usage) + ")\n";
    }
    return {};
}

int CommandLine::exitStatus() const
{
    return m_request == Request::misuse ? 2 : 0;
}
