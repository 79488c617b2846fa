/*
 * Builds the page's native handlers as closures keyed by name; each takes the call's JSON
 * parameter text and returns a reply string, or nothing. Detector handlers call a probe function
 * and answer with one of the two found replies. URL handlers read a one-element array through
 * singleTextArgument before acting, then reply with an empty object. bindBridge registers every
 * handler with the host and marks only pb_cancelSetup as live.
 */
#include "ui/bridge.h"

#include <nlohmann/json.hpp>

#include "probe/mail_clients.h"
#include "setup/install.h"
#include "setup/links.h"

namespace {

const char* const kReply = "{ }";

BridgeHandler found(bool (*installed)()) {
    return
        [installed](const Text&) -> std::optional<std::string> { return installed() ? FoundReplyYes : FoundReplyNo; };
}

// A handler for the calls that take a URL: nothing for any other argument.
BridgeHandler withUrl(std::function<void(const Text& url)> action) {
    return [action](const Text& params) -> std::optional<std::string> {
        const std::optional<Text> url = singleTextArgument(params);
        if (!url) return std::nullopt;
        action(*url);
        return std::string(kReply);
    };
}

}  // namespace

std::optional<Text> singleTextArgument(const Text& params) {
    try {
        // Parsing with exceptions turned off marks malformed JSON as discarded instead of
        // throwing.
        const nlohmann::json document = nlohmann::json::parse(platform::textToUtf8(params), nullptr, false);
        if (document.is_discarded() || !document.is_array() || document.size() != 1) return std::nullopt;
        const nlohmann::json& element = document[0];
        // A non-string element, such as [5], gives an empty text rather than nothing, so withUrl
        // still runs its action with that empty URL.
        return element.is_string() ? platform::utf8ToText(element.get<std::string>()) : Text();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::map<std::string, BridgeHandler> bridgeHandlers(SetupSession& session) {
    return {
        {"pb_isThunderbird", found(thunderbirdInstalled)},
        {"pb_isOutlookClassic32", found(outlookClassic32Installed)},
        {"pb_isOutlookClassic64", found(outlookClassic64Installed)},
        {"pb_isOutlookNew", found(outlookNewInstalled)},
        {"pb_openUrl", withUrl(openLink)},
        {"pb_runSetup", withUrl([&session](const Text& url) { installSetup(url, session); })},
        {"pb_cancelSetup",
         [&session](const Text&) -> std::optional<std::string> {
             session.cancel();
             return std::string(kReply);
         }},
    };
}

void bindBridge(WebViewHost& host, SetupSession& session) {
    for (auto& [name, handler] : bridgeHandlers(session)) host.bind(name, handler, name == "pb_cancelSetup");
}
