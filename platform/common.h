// The values of a DER-encoded X.500 name, which both platform layers read
// from a signer's certificate. Plain logic, no operating-system call, so it
// is tested on either build.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

// The value of each attribute of a DER-encoded X.500 name, in the order
// they stand: its tag and its content bytes. False when der is not such a
// name and nothing more.
struct DerValue {
    unsigned char tag = 0;
    std::string content;
};
bool derNameValues(const std::string& der, std::vector<DerValue>& values);

}  // namespace platform
