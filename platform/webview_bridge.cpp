/*
 * Builds the JavaScript the host injects into a page and reads the call messages the page posts
 * back. bridgeScript installs window.__webview__ once per document; the bind, unbind and
 * document-bind scripts add or remove window functions that forward to its call method, and
 * replyScript settles the Promise a call returned. Every string placed into script text goes
 * through literal, so names, ids and results stay inside their quotes. parseBridgeMessage splits
 * the posted object into raw member texts with rawMembers and valueEnd, leaving params unparsed.
 */
#include "platform/webview_bridge.h"

#include <nlohmann/json.hpp>

namespace platform {

namespace {

// A JavaScript string literal; bytes that are not UTF-8 become U+FFFD.
std::string literal(const std::string& text) {
    // Indent -1 gives compact output, ensure_ascii false keeps non-ASCII characters as UTF-8, and
    // the replace handler substitutes invalid bytes instead of throwing.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string bridgeScript(const std::string& postFunction) {
    // The guard makes a second injection into the same document do nothing, keeping the first
    // promises table. onReply ignores unknown ids, JSON-parses a result text, resolves on status 0
    // and rejects on any other status.
    return R"((function () {
  'use strict';
  if (window.__webview__) return;
  var post = )" +
           postFunction + R"(;
  var promises = {};
  function generateId() {
    var bytes = new Uint8Array(16);
    window.crypto.getRandomValues(bytes);
    return Array.prototype.map.call(bytes, function (n) {
      return (n < 16 ? '0' : '') + n.toString(16);
    }).join('');
  }
  function Webview() {}
  Webview.prototype.call = function (method) {
    var id = generateId();
    var params = Array.prototype.slice.call(arguments, 1);
    var promise = new Promise(function (resolve, reject) {
      promises[id] = {resolve: resolve, reject: reject};
    });
    post(JSON.stringify({id: id, method: method, params: params}));
    return promise;
  };
  Webview.prototype.onReply = function (id, status, result) {
    var promise = promises[id];
    if (!promise) return;
    delete promises[id];
    if (result !== undefined) {
      try {
        result = JSON.parse(result);
      } catch (e) {
        promise.reject(new Error('Failed to parse binding result as JSON'));
        return;
      }
    }
    if (status === 0) promise.resolve(result);
    else promise.reject(result);
  };
  Webview.prototype.onBind = function (name) {
    if (Object.prototype.hasOwnProperty.call(window, name)) {
      throw new Error('Property "' + name + '" already exists');
    }
    var self = this;
    window[name] = function () {
      return self.call.apply(self, [name].concat(Array.prototype.slice.call(arguments)));
    };
  };
  Webview.prototype.onUnbind = function (name) {
    if (!Object.prototype.hasOwnProperty.call(window, name)) {
      throw new Error('Property "' + name + '" does not exist');
    }
    delete window[name];
  };
  window.__webview__ = new Webview();
})();
)";
}

std::string documentBindScript(const std::vector<std::string>& names) {
    std::string script = "(function () {\n  var names = [";
    // Names become JSON string literals separated by ", ", forming a JavaScript array.
    for (size_t i = 0; i < names.size(); ++i) script += (i ? ", " : "") + literal(names[i]);
    // A name that an earlier script of the document bound already stays as
    // it is, and the names after it are bound all the same.
    script +=
        "];\n  names.forEach(function (name) {\n"
        "    if (!Object.prototype.hasOwnProperty.call(window, name)) window.__webview__.onBind(name);\n"
        "  });\n})();\n";
    return script;
}

std::string bindScript(const std::string& name) {
    // The check lets the script run without error in a document that has no bridge.
    return "if (window.__webview__) { window.__webview__.onBind(" + literal(name) + ") }";
}

std::string unbindScript(const std::string& name) {
    // onUnbind throws when the name is not on window.
    return "if (window.__webview__) { window.__webview__.onUnbind(" + literal(name) + ") }";
}

std::string replyScript(const std::string& id, int status, const std::string& result) {
    // The result text goes in as a string literal and onReply parses it as JSON; an empty result
    // becomes undefined, which onReply leaves unparsed.
    return "window.__webview__.onReply(" + literal(id) + ", " + std::to_string(status) + ", " +
           (result.empty() ? std::string("undefined") : literal(result)) + ")";
}

namespace {

// Advances past the four JSON whitespace characters, stopping at the end of text.
void skipSpace(const std::string& text, size_t& at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
}

// The end of the JSON value that starts at at (after blanks), or npos when
// it is cut short. Only brackets and strings are followed: the value itself
// is checked by whoever reads it.
size_t valueEnd(const std::string& text, size_t at) {
    skipSpace(text, at);
    int depth = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string.
            for (++at; at < text.size() && text[at] != '"'; ++at) {
                if (text[at] == '\\') ++at;
            }
            // An unterminated string means the value is cut short.
            if (at >= text.size()) return std::string::npos;
            ++at;
        } else if (c == '[' || c == '{') {
            ++depth;
            ++at;
        } else if (c == ']' || c == '}') {
            // A closing bracket at depth 0 belongs to the enclosing object, so the value ends just
            // before it.
            if (depth == 0) return at;
            --depth;
            ++at;
        } else if (c == ',' && depth == 0) {
            // A comma at depth 0 ends a scalar value such as a number.
            return at;
        } else {
            // Numbers, literals and blanks are stepped over, so in "1 }" the value text is "1 "
            // with its trailing blank.
            ++at;
        }
        // A top-level string, array or object is complete once it closes: for [1,2] depth rises to
        // 1, returns to 0 at "]", and the index after "]" is returned.
        if (depth == 0 && (c == '"' || c == ']' || c == '}')) return at;
    }
    // Running out of text ends only a top-level scalar; an unclosed bracket is cut short.
    return depth == 0 ? at : std::string::npos;
}

// The members of a JSON object as their raw value texts, so that the
// arguments reach the handler exactly as the page serialised them.
bool rawMembers(const std::string& text, std::vector<std::pair<std::string, std::string>>& members) {
    size_t at = 0;
    skipSpace(text, at);
    // The message must be an object, after optional blanks.
    if (at >= text.size() || text[at] != '{') return false;
    ++at;
    for (;;) {
        skipSpace(text, at);
        // Reached on an empty object and also right after a comma, so a trailing comma is
        // accepted.
        if (at < text.size() && text[at] == '}') return true;
        const size_t keyEnd = valueEnd(text, at);
        // The key must start with a quote; the JSON parser then decodes its escapes.
        if (keyEnd == std::string::npos || text[at] != '"') return false;
        // With exceptions off, bad input parses to a discarded value, which is_string rejects.
        const nlohmann::json key = nlohmann::json::parse(text.substr(at, keyEnd - at), nullptr, false);
        if (!key.is_string()) return false;
        at = keyEnd;
        skipSpace(text, at);
        if (at >= text.size() || text[at] != ':') return false;
        ++at;
        skipSpace(text, at);
        const size_t end = valueEnd(text, at);
        // end equal to at means there is no value text at all, as in {"a":}.
        if (end == std::string::npos || end == at) return false;
        members.emplace_back(key.get<std::string>(), text.substr(at, end - at));
        at = end;
        skipSpace(text, at);
        if (at < text.size() && text[at] == ',') {
            ++at;
            continue;
        }
        // Anything but a comma or the closing brace after a value fails the whole message.
        return at < text.size() && text[at] == '}';
    }
}

}  // namespace

bool parseBridgeMessage(const std::string& message, std::string& id, std::string& method, std::string& params) {
    std::vector<std::pair<std::string, std::string>> members;
    if (!rawMembers(message, members)) return false;
    bool haveId = false, haveMethod = false;
    // A message without params calls the method with no arguments.
    params = "[]";
    for (const auto& member : members) {
        if (member.first == "params") {
            params = member.second;
            continue;
        }
        // Members other than id, method and params are ignored.
        if (member.first != "id" && member.first != "method") continue;
        const nlohmann::json value = nlohmann::json::parse(member.second, nullptr, false);
        // id and method must be JSON strings; a repeated member overwrites the earlier one.
        if (!value.is_string()) return false;
        (member.first == "id" ? id : method) = value.get<std::string>();
        (member.first == "id" ? haveId : haveMethod) = true;
    }
    // Both id and method must appear; params is optional.
    return haveId && haveMethod;
}

}  // namespace platform
