// The sentence that tells the user, after a failure box's message, what
// went wrong with a transfer.
#pragma once

#include <cstdint>

#include "net/http_transfer.h"
#include "platform/platform.h"

// What the HTTP status of an answer means for the user; empty below 400.
Text httpStatusCause(long status);

// The cause of a failed transfer in the active language: its status when
// the server answered with an error, else its fault; empty for neither.
Text transferFailureCause(const TransferReport& report);

// A size as a user reads it: "950 bytes", "12 KB", "9.5 MB", with the
// active language's units and decimal sign.
Text byteSize(int64_t bytes);
