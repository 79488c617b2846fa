// tests/support/fixtures.h for the Wine suites: fixture folders in the
// user's temporary folder on the prefix's drive C:, written with the wide
// file functions.
#include "tests/support/fixtures.h"

#include <windows.h>

#include <algorithm>

namespace {

// Relies on Text's char16_t units matching Windows' 16-bit wchar_t; the explicit size keeps any
// embedded NUL characters.
std::wstring W(const std::string& utf8) {
    const Text text = platform::utf8ToText(utf8);
    return std::wstring(reinterpret_cast<const wchar_t*>(text.c_str()), text.size());
}

std::string fromW(const wchar_t* text) { return platform::textToUtf8(Text(reinterpret_cast<const char16_t*>(text))); }

// Splits at the last slash of either kind; a path without one gives "", which makeFolders then
// leaves alone.
std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// The base folder may already exist, so its result is ignored. The suffix is the seed modulo
// 1,000,000 (a seed of 1234567 gives "-234567"), counted up while the name is taken; any other
// error ends the loop with path_ naming a folder that was not created.
TempFolder::TempFolder(const std::string& name) {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    const std::string base = fromW(temp) + "quillbox-tests";
    CreateDirectoryW(W(base).c_str(), nullptr);
    for (unsigned n = GetCurrentProcessId() * 7919u + GetTickCount();; ++n) {
        path_ = base + "\\" + name + "-" + std::to_string(n % 1000000);
        if (CreateDirectoryW(W(path_).c_str(), nullptr)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
}

// Deletes the folder and everything the test wrote into it.
TempFolder::~TempFolder() { removeTree(path_); }

namespace {

// The extended form of a path with a drive, which passes paths longer than
// MAX_PATH (and than CreateDirectoryW's 248 characters); it takes
// backslashes only.
std::string extendedForm(const std::string& path) {
    // Only paths with a drive letter are converted; makeFolders treats an unchanged result as "do
    // nothing".
    if (path.size() < 3 || path[1] != ':') return path;
    std::string extended = "\\\\?\\" + path;
    std::replace(extended.begin(), extended.end(), '/', '\\');
    return extended;
}

}  // namespace

void makeFolders(const std::string& path) {
    const std::string extended = extendedForm(path);
    if (extended == path) return;
    // Index 7 is the first character after the "\\?\C:\" prefix, so the drive itself is never
    // created; for "C:\a\b" this creates "\\?\C:\a" and then "\\?\C:\a\b". Failures, such as a
    // folder already being there, are ignored.
    for (size_t i = 7; i <= extended.size(); ++i) {
        if (i == extended.size() || extended[i] == '\\') CreateDirectoryW(W(extended.substr(0, i)).c_str(), nullptr);
    }
}

void writeFile(const std::string& path, const std::string& bytes) {
    // Parents first, because CreateFileW does not create folders. CREATE_ALWAYS truncates an
    // existing file; an open failure or a short write is not reported.
    makeFolders(parentOf(path));
    HANDLE file =
        CreateFileW(W(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string readFile(const std::string& path) {
    // Sharing read and write lets this read a file that another process still holds open for
    // writing, as waitForFile needs. A missing file reads as "", the same as an empty one.
    HANDLE file = CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

bool fileExists(const std::string& path) {
    // The extended form lets existence checks reach paths longer than MAX_PATH.
    return GetFileAttributesW(W(extendedForm(path)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// GetEnvironmentVariableW returns 0 both for an empty value and for a missing one; clearing the
// last error first lets ERROR_ENVVAR_NOT_FOUND alone mean unset. A null value deletes the
// variable.
EnvGuard::EnvGuard(const char* name, const char* value) : name_(name) {
    wchar_t buffer[32768];
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(W(name).c_str(), buffer, 32768);
    had_ = n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    if (had_) old_ = fromW(buffer);
    SetEnvironmentVariableW(W(name).c_str(), value ? W(value).c_str() : nullptr);
}

// Puts the saved value back, or deletes the variable if it was unset before.
EnvGuard::~EnvGuard() { SetEnvironmentVariableW(W(name_).c_str(), had_ ? W(old_).c_str() : nullptr); }

std::string signingFixture(const std::string& name) {
    return environmentOr("QUILLBOX_TEST_SIGNING_FIXTURES") + "\\" + name;
}

std::string environmentOr(const char* name, const std::string& fallback) {
    Text value;
    // An empty value counts as unset and yields the fallback.
    return platform::environmentVariable(platform::utf8ToText(name), value) && !value.empty()
               ? platform::textToUtf8(value)
               : fallback;
}

std::string testServer() { return environmentOr("QUILLBOX_TEST_SERVER"); }

void removeTree(const std::string& path) {
    // Refuses "C:\" and anything shorter. Files get their attributes reset so read-only ones can
    // be deleted; folders are emptied depth-first before RemoveDirectoryW, and every failure is
    // ignored.
    if (path.size() < 4) return;  // never a drive root
    const DWORD attributes = GetFileAttributesW(W(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetFileAttributesW(W(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(W(path).c_str());
        return;
    }
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(W(path + "\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = fromW(data.cFileName);
            if (name != "." && name != "..") removeTree(path + "\\" + name);
        } while (FindNextFileW(search, &data));
        FindClose(search);
    }
    RemoveDirectoryW(W(path).c_str());
}

FixtureDrive::FixtureDrive() : root_("C:") {
    wchar_t previous[MAX_PATH];
    if (GetCurrentDirectoryW(MAX_PATH, previous)) previousFolder_ = fromW(previous);
    SetCurrentDirectoryW(L"C:\\");
}

FixtureDrive::~FixtureDrive() {
    // Removes in reverse order of creation, so an entry made inside an earlier one goes first;
    // then the saved current folder is restored.
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) removeTree(*made);
    if (!previousFolder_.empty()) SetCurrentDirectoryW(W(previousFolder_).c_str());
}

// "a/b" becomes "C:\a\b".
std::string FixtureDrive::native(const std::string& below) const {
    std::string path = root_ + "\\" + below;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

namespace {

// The first folder of path below the drive that is not there yet.
std::string firstMissing(const std::string& path) {
    // Starts past "C:\" and tests each prefix that ends at a backslash or at the end; "" means the
    // whole path already exists.
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\') continue;
        if (!fileExists(path.substr(0, i))) return path.substr(0, i);
    }
    return std::string();
}

}  // namespace

bool FixtureDrive::file(const std::string& below, const std::string& bytes) {
    const std::string path = native(below);
    const std::string missing = firstMissing(path);
    // An existing target is refused. Recording only the first missing folder makes the destructor
    // remove exactly what this call creates and nothing that was there before.
    if (missing.empty()) return false;
    made_.push_back(missing);
    writeFile(path, bytes);
    // Success is judged by whether the file exists afterwards.
    return fileExists(path);
}

bool FixtureDrive::folder(const std::string& below) {
    const std::string path = native(below);
    const std::string missing = firstMissing(path);
    if (missing.empty()) return false;
    made_.push_back(missing);
    makeFolders(path);
    return fileExists(path);
}

char missingDriveLetter() {
    const DWORD drives = GetLogicalDrives();
    // Bit 0 of the GetLogicalDrives mask is A:, so a clear bit means the letter is free; 'B' is
    // returned when Q through Y are all taken.
    for (char letter = 'Q'; letter <= 'Y'; ++letter) {
        if (!(drives & (1u << (letter - 'A')))) return letter;
    }
    return 'B';
}

// Same save-and-restore pattern as FixtureDrive, but for any folder.
CurrentFolder::CurrentFolder(const std::string& path) {
    wchar_t previous[MAX_PATH];
    if (GetCurrentDirectoryW(MAX_PATH, previous)) old_ = fromW(previous);
    SetCurrentDirectoryW(W(path).c_str());
}

CurrentFolder::~CurrentFolder() {
    if (!old_.empty()) SetCurrentDirectoryW(W(old_).c_str());
}

std::string programFolder() {
    wchar_t buffer[MAX_PATH];
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    const std::string path = fromW(buffer);
    // Keeps the trailing backslash; with no backslash, npos + 1 wraps to 0 and the result is "".
    return path.substr(0, path.find_last_of('\\') + 1);
}

bool waitForFile(const std::string& path, int milliseconds) {
    // The marker program creates its record before it writes the line, so
    // the record counts once it holds a whole line.
    auto complete = [&] {
        const std::string record = fileExists(path) ? readFile(path) : std::string();
        return !record.empty() && record.back() == '\n';
    };
    // Polls every 50 ms; the check after the loop means a zero timeout still looks once.
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (complete()) return true;
        Sleep(50);
    }
    return complete();
}

std::string shortPathName(const std::string& path) {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetShortPathNameW(W(path).c_str(), buffer, MAX_PATH);
    // 0 means failure and n >= MAX_PATH means the buffer was too small (n is then the size
    // needed); both give "".
    return n == 0 || n >= MAX_PATH ? std::string() : fromW(buffer);
}

std::string testProgram(const std::string& name) { return programFolder() + name + ".exe"; }
