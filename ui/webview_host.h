// The web view inside the main window, and the bridge between the page and
// the native handlers.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

// A native function the page calls by name. It gets the JSON text of the
// page's argument array and answers with a UTF-8 JSON text, or with nothing,
// which resolves the page's promise with undefined.
using BridgeHandler = std::function<std::optional<std::string>(const Text& params)>;

class WebViewHost {
public:
    // Nothing when the web view cannot be created: the engine is missing or
    // broken, or does not start.
    static std::unique_ptr<WebViewHost> create(platform::MainWindow parent, int x, int y, int width, int height,
                                               bool debug);

    // Binds name, replacing an earlier binding of the same name. Calls run
    // one after the other in the order the page made them: a call that
    // arrives while a handler runs (which serves the window during a long
    // activity) waits until that one has replied. A live binding runs at
    // once, even then; it is for what ends such an activity.
    void bind(const std::string& name, BridgeHandler handler, bool live = false);
    void setPage(const Text& html);
    // Runs a script in the page, without waiting for its result.
    void eval(const std::string& script);
    // Keeps the view on the page set next: later navigations and new windows
    // are refused, and the address of a refused link the user activated goes
    // to opener. False when the engine cannot be told.
    bool holdPage(void (*opener)(const Text& address));

private:
    struct Binding {
        BridgeHandler handler;
        bool live;
    };
    struct Call {
        std::string name, id, request;
    };
    void onCall(const std::string& name, const std::string& id, const std::string& request);
    void runWaitingCalls();

    WebViewHost() = default;
    platform::MainWindow window_ = nullptr;
    std::deque<Call> waiting_;
    bool running_ = false;
    std::unique_ptr<platform::WebViewEngine> engine_;
    std::map<std::string, Binding> bindings_;  // the one place a name's handler is kept
};
