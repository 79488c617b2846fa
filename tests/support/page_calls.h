// The page's native functions as the bridge binds them, over a setup
// session of the test's own.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "setup/activity.h"
#include "ui/bridge.h"

class PageCalls {
public:
    explicit PageCalls(SetupSession::Runner runner = nullptr)
        : session_(std::move(runner)), handlers_(bridgeHandlers(session_)) {}
    // The handlers hold on to the session.
    PageCalls(const PageCalls&) = delete;
    PageCalls& operator=(const PageCalls&) = delete;

    // What the page gets back for a call of name with the JSON text params.
    std::optional<std::string> operator()(const std::string& name, const Text& params) {
        return handlers_.at(name)(params);
    }

private:
    SetupSession session_;
    std::map<std::string, BridgeHandler> handlers_;
};
