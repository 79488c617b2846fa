// Obtaining the update list: the network or a local file, and the loop that
// asks the user what to do when the list cannot be had.
#pragma once

#include <optional>
#include <string>

#include "net/http_transfer.h"
#include "platform/platform.h"

// The list text from UpdateListUrl, or the empty text on any failure. With
// control, a transfer ends as a failure when its cancel flag is set.
Text fetchUpdateList(TransferControl* control = nullptr);

// One attempt of fetchUpdateList on a thread of its own. Once it has taken
// longer than half a second, a window says that the list is loading, and its
// Cancel ends the attempt: nothing is returned then. With report, what the
// transfer learned.
std::optional<Text> fetchUpdateListWhileWaiting(TransferReport* report = nullptr);

// Decodes the bytes of a local list file (byte-order mark skipped).
Text decodeListFile(const std::string& bytes);

// Up to 40 units from the start of a rejected text, without carriage
// returns, line feeds and tabs.
Text rejectedExtract(const Text& text);

// Fetches until a text whose first character after spaces is "{" arrives,
// asking the user between attempts. Returns the text exactly as received, or
// nothing when the user declined a retry or cancelled an attempt.
std::optional<Text> runUpdateListLoop();
