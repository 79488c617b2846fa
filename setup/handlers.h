// What the page's install and information buttons ask of the native side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

inline constexpr int64_t MinimumSetupSize = 5120;
inline constexpr const char16_t* ExpectedSigner = u"CN=tolvane";

// The one text of a JSON argument array: the string's text, the empty text
// for an element of another kind, nothing for anything but a one-element array.
std::optional<Text> singleTextArgument(const Text& params);

// The path of a URL after the host, without its leading "/" and without the
// query; a fragment stays, escapes are not decoded. Works in the ANSI code page.
Text urlPath(const Text& url);
// The last segment of a path, up to a double quote.
Text lastPathSegment(const Text& path);
// Whether a file name is one plain file: no stream (":"), no control
// character, no dot or blank at its end, no device name (CON, NUL, COM1, ...,
// with or without an extension). The empty name counts as plain; as the
// temporary folder itself it fails the download.
bool isPlainFileName(const Text& name);
// Where a setup is downloaded to: the temporary folder and the URL's last
// segment; the empty text when there is no temporary folder or the segment
// is not a plain file name.
Text setupTargetPath(const Text& url);

// "pb_runSetup": download, check size and signature, start; or tell the user.
std::optional<std::string> runSetupHandler(const Text& params);
// "pb_cancelSetup": ends the download or check of the setup request under
// way; that request then replies without a message.
std::optional<std::string> cancelSetupHandler(const Text& params);
// Hands a web or mail address ("http://", "https://", "mailto:", any case)
// to the shell; anything else is not opened.
void openLink(const Text& address);
// "pb_openUrl": a web or mail link, opened by the shell.
std::optional<std::string> openUrlHandler(const Text& params);
