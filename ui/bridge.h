// The page's native functions: the seven pb_* names, how their arguments
// are read and every reply they give.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "setup/activity.h"
#include "ui/webview_host.h"

// The detectors' replies.
inline const std::string FoundReplyYes = "{ \"found\": 1 }";
inline const std::string FoundReplyNo = "{ \"found\": 0 }";

// The one text of a JSON argument array: the string's text, the empty text
// for an element of another kind, nothing for anything but a one-element array.
std::optional<Text> singleTextArgument(const Text& params);

// The handlers by name, over session:
//   pb_isThunderbird, pb_isOutlookClassic32, pb_isOutlookClassic64 and
//     pb_isOutlookNew: whether that client is installed; arguments ignored.
//   pb_openUrl: a web or mail link, opened by the shell.
//   pb_runSetup: download, check size and signature, start; or tell the user.
//   pb_cancelSetup: ends the download or check of the setup request under
//     way; that request then replies without a message.
// The ones that take a URL give no reply for anything but one argument.
std::map<std::string, BridgeHandler> bridgeHandlers(SetupSession& session);

// Binds them in host; pb_cancelSetup live, so that it ends a request whose
// handler is serving the window.
void bindBridge(WebViewHost& host, SetupSession& session);
