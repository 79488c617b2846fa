// The conversation with the user while the update list is had: the waiting
// window during an attempt, and the questions after a failed one.
#pragma once

#include <optional>

#include "net/http_transfer.h"
#include "platform/platform.h"

// One attempt of fetchUpdateList on a thread of its own. Once it has taken
// longer than half a second, a window says that the list is loading, and its
// Cancel ends the attempt: nothing is returned then. With report, what the
// transfer learned.
std::optional<Text> fetchUpdateListWhileWaiting(TransferReport* report = nullptr);

// Fetches until a text whose first character after spaces is "{" arrives,
// asking the user between attempts. Returns the text exactly as received, or
// nothing when the user declined a retry or cancelled an attempt.
std::optional<Text> runUpdateListLoop();
