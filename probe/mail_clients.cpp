/*
 * Detects installed mail clients by looking at fixed paths. A check succeeds when a program file
 * there is larger than zero bytes, or, for the new Outlook, when a matching package folder exists
 * under LOCALAPPDATA. Classic Outlook is found by trying numbered Office folders in turn. No state
 * is shared, so the checks may be called in any order.
 */
#include "probe/mail_clients.h"

#include <string>
#include <vector>

#include "base/path_size.h"

namespace {

// Tries prefix, then each number from first to last inclusive, then "\outlook.exe"; for example,
// prefix ...\Office and 16 give ...\Office16\outlook.exe. Stops at the first hit, and gives false
// when first exceeds last.
bool anyOfficeVersion(const Text& prefix, int first, int last) {
    for (int n = first; n <= last; ++n) {
        const std::string number = std::to_string(n);
        if (isNonEmptyFile(prefix + Text(number.begin(), number.end()) + u"\\outlook.exe")) return true;
    }
    return false;
}

}  // namespace

bool isNonEmptyFile(const Text& path) { return pathSize(path) > 0; }

bool thunderbirdInstalled() {
    return isNonEmptyFile(u"C:\\Program Files\\Mozilla Thunderbird\\thunderbird.exe") ||
           isNonEmptyFile(u"C:\\Program Files (x86)\\Mozilla Thunderbird\\thunderbird.exe");
}

// Office 2016, 2019, 2021 and Microsoft 365 all install into Office16, so the
// folder numbers the 64-bit build uses come first; the year-named folders
// stay for the installations that were looked for before.
bool outlookClassic32Installed() {
    const Text prefix = u"C:\\Program Files (x86)\\Microsoft Office\\root\\Office";
    return anyOfficeVersion(prefix, 15, 40) || anyOfficeVersion(prefix, 2019, 2040);
}

bool outlookClassic64Installed() {
    return anyOfficeVersion(u"C:\\Program Files\\Microsoft Office\\root\\Office", 15, 40);
}

bool outlookNewInstalled() {
    Text localAppData;
    platform::environmentVariable(u"LOCALAPPDATA", localAppData);
    std::vector<platform::FindEntry> entries;
    if (platform::findEntries(localAppData + u"\\Packages\\Microsoft.OutlookForWindows_*", entries)) {
        for (const platform::FindEntry& entry : entries) {
            if (entry.isDirectory) return true;
        }
    }
    return isNonEmptyFile(
        u"C:\\Program Files\\WindowsApps\\Microsoft.OutlookForWindows_1.2023.1214.201_x64__8wekyb3d8bbwe\\olk.exe");
}
