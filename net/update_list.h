// Obtaining the update list: the network or a local file, and why an
// attempt gave none.
#pragma once

#include <string>

#include "net/http_transfer.h"
#include "platform/platform.h"

// The list text from UpdateListUrl, or the empty text on any failure. With
// control, a transfer ends as a failure when its cancel flag is set.
Text fetchUpdateList(TransferControl* control = nullptr);

// Decodes the bytes of a local list file (byte-order mark skipped).
Text decodeListFile(const std::string& bytes);

// Up to 40 units from the start of a rejected text, without carriage
// returns, line feeds and tabs.
Text rejectedExtract(const Text& text);

// Why the list that arrived (list, empty when none did) is not one, in the
// active language: for a file what is wrong with it, for a transfer what it
// met (report) or the error the server answered with.
Text updateListFailureCause(const Text& list, const TransferReport& report);
