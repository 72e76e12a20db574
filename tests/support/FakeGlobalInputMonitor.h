#pragma once

#include "platform/GlobalInputMonitor.h"

#include <map>
#include <string>
#include <vector>

// Presses, pointer and compositor as the test scripts them; remembers every install and removal.
class FakeGlobalInputMonitor final : public GlobalInputMonitor {
public:
    std::optional<Token> installMouseDownMonitor(MouseDownHandler handler) override
    {
        if (refuse)
            return std::nullopt;
        const Token token = m_next++;
        m_handlers.emplace(token, std::move(handler));
        log.push_back("install " + std::to_string(token));
        return token;
    }

    void remove(Token token) override
    {
        log.push_back("remove " + std::to_string(token));
        m_handlers.erase(token);
    }

    QPoint pointerPosition() const override { return pointer; }
    bool isCompositing() const override { return compositing; }

    // A left or right press in another program: every installed handler runs.
    void press(Qt::MouseButton button = Qt::LeftButton)
    {
        const auto handlers = m_handlers;
        for (const auto& [token, handler] : handlers)
            handler(button);
    }

    std::size_t installedCount() const { return m_handlers.size(); }

    QPoint pointer;
    bool compositing = false;
    bool refuse = false;
    std::vector<std::string> log;

private:
    std::map<Token, MouseDownHandler> m_handlers;
    Token m_next = 1;
};
