// The page side of the bridge and its message formats, for a web view engine
// that does not bring its own (WebView2): the same script, call message and
// reply call as the webview library's, so the page knows one bridge.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Runs before any script of every document: defines window.__webview__,
// whose call() returns a Promise and posts {"id", "method", "params"} through
// post(), with an id of 32 lower-case hex digits from 16 random bytes.
// postFunction is the engine's way to send a text to the host.
std::string bridgeScript(const std::string& postFunction);
// Defines the bound names on window, for a document about to run its scripts.
std::string documentBindScript(const std::vector<std::string>& names);
// Adds name to, or takes it off, the document that is shown.
std::string bindScript(const std::string& name);
std::string unbindScript(const std::string& name);
// window.__webview__.onReply(id, status, result); an empty result is undefined.
std::string replyScript(const std::string& id, int status, const std::string& result);
// Reads a call message; false when it is not one (not JSON, no string id or
// method). params is the JSON text of the arguments array.
bool parseBridgeMessage(const std::string& message, std::string& id, std::string& method, std::string& params);

}  // namespace platform
