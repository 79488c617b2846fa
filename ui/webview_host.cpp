#include "ui/webview_host.h"

#include "base/startup_marks.h"

std::unique_ptr<WebViewHost> WebViewHost::create(platform::MainWindow parent, int x, int y, int width, int height,
                                                 bool debug) {
    platform::WebViewContainer container = platform::createContainer(parent, x, y, width, height);
    if (!container) return nullptr;
    std::unique_ptr<platform::WebViewEngine> engine = platform::createWebViewEngine(container, debug);
    if (!engine) return nullptr;
    std::unique_ptr<WebViewHost> host(new WebViewHost());
    host->window_ = parent;
    host->engine_ = std::move(engine);
    WebViewHost* self = host.get();
    host->engine_->setCalls([self](const std::string& name, const std::string& id, const std::string& request) {
        self->onCall(name, id, request);
    });
    return host;
}

void WebViewHost::bind(const std::string& name, BridgeHandler handler, bool live) {
    if (bindings_.count(name)) {
        engine_->unbind(name);
        bindings_.erase(name);
    }
    bindings_[name] = Binding{std::move(handler), live};
    engine_->bind(name);
}

void WebViewHost::setPage(const Text& html) { engine_->setPage(platform::textToUtf8(html)); }

bool WebViewHost::holdPage(void (*opener)(const Text& address)) { return engine_->holdFirstPage(opener); }

void WebViewHost::eval(const std::string& script) { engine_->eval(script); }

void WebViewHost::onCall(const std::string& name, const std::string& id, const std::string& request) {
    const auto found = bindings_.find(name);
    if (found == bindings_.end()) return;  // unbound: no reply, as for any unbound name
    if (found->second.live) {
        const BridgeHandler handler = found->second.handler;  // a copy, as below
        const std::optional<std::string> result = handler(platform::utf8ToText(request));
        engine_->reply(id, 0, result ? *result : std::string());
        return;
    }
    waiting_.push_back(Call{name, id, request});
    // A call that arrives while a handler serves the window waits for it.
    if (!running_) runWaitingCalls();
}

void WebViewHost::runWaitingCalls() {
    running_ = true;
    while (!waiting_.empty()) {
        const Call call = waiting_.front();
        waiting_.pop_front();
        // Once the window is closing, what is still waiting is not started;
        // the program ends with the window.
        if (platform::closeRequested(window_)) continue;
        auto found = bindings_.find(call.name);
        if (found == bindings_.end()) continue;  // unbound meanwhile: no reply, as for any unbound name
        markStartup("call", call.name.c_str());
        // A copy: the handler may rebind its own name while it runs.
        const BridgeHandler handler = found->second.handler;
        const std::optional<std::string> result = handler(platform::utf8ToText(call.request));
        // Status 0 always; an empty result reaches the page as undefined.
        engine_->reply(call.id, 0, result ? *result : std::string());
        markStartup("answer", call.name.c_str());
    }
    running_ = false;
}
