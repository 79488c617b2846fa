// Files through the wide Windows file functions, with their share modes.
#include <windows.h>
#include <shlwapi.h>

#include <utility>

#include "platform/platform.h"
#include "platform/win32/gui.h"

namespace platform {

namespace {

// Share::Read lets others read the file while it is open; any other value shares nothing, so other
// opens of the file fail until this handle closes.
DWORD shareMode(Share share) { return share == Share::Read ? FILE_SHARE_READ : 0; }

// Maps the error of the call that just failed to the faults callers tell apart, so it must run
// before any other call can change GetLastError.
FileFault lastFault() {
    switch (GetLastError()) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return FileFault::InUse;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return FileFault::DiskFull;
    default: return FileFault::Other;
    }
}

// Returns null, not INVALID_HANDLE_VALUE, on failure, so File has a single closed value. An empty
// path fails with Other without calling CreateFileW.
HANDLE openFile(const Text& path, DWORD access, Share share, DWORD disposition, FileFault& fault) {
    fault = FileFault::Other;
    if (path.empty()) return nullptr;
    HANDLE file =
        CreateFileW(wide(path), access, shareMode(share), nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fault = lastFault();
        return nullptr;
    }
    fault = FileFault::NoFault;
    return file;
}

}  // namespace

File::~File() { close(); }

// The source is left with a null handle, so only one destructor closes the handle.
File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)), fault_(other.fault_) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The self-check above keeps this from closing the handle about to be taken over.
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        fault_ = other.fault_;
    }
    return *this;
}

bool File::isOpen() const { return handle_ != nullptr; }

bool File::openForRead(const Text& path, Share share) {
    // Whatever was open is closed first, even when the new open then fails.
    close();
    handle_ = openFile(path, GENERIC_READ, share, OPEN_EXISTING, fault_);
    return isOpen();
}

bool File::create(const Text& path, Share share) {
    close();
    // CREATE_ALWAYS makes a missing file and empties an existing one.
    handle_ = openFile(path, GENERIC_READ | GENERIC_WRITE, share, CREATE_ALWAYS, fault_);
    return isOpen();
}

bool File::openAndTruncate(const Text& path, Share share) {
    close();
    // TRUNCATE_EXISTING fails when the file is not there.
    handle_ = openFile(path, GENERIC_WRITE, share, TRUNCATE_EXISTING, fault_);
    return isOpen();
}

// One ReadFile call of at most 2^30 bytes, so it may return fewer bytes than asked; 0 means end of
// file or an error, and unlike write it leaves fault_ as it was.
size_t File::read(void* buffer, size_t size) {
    if (!handle_) return 0;
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!ReadFile(handle_, buffer, chunk, &got, nullptr)) return 0;
    return got;
}

// Writes in chunks of at most 2^30 bytes until all are written, so 3 GiB takes three calls. An
// error or a zero-byte write stops the loop and records the fault; the return value is the count
// written until then.
size_t File::write(const void* buffer, size_t size) {
    if (!handle_) return 0;
    size_t done = 0;
    const char* bytes = static_cast<const char*>(buffer);
    while (done < size) {
        const size_t left = size - done;
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(handle_, bytes + done, chunk, &written, nullptr) || written == 0) {
            fault_ = lastFault();
            break;
        }
        done += written;
    }
    return done;
}

bool File::truncateToStart() {
    LARGE_INTEGER start = {};
    // Moving to offset 0 and then setting the end there empties the file while keeping the same
    // handle open.
    if (handle_ && SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN) && SetEndOfFile(handle_)) return true;
    fault_ = lastFault();
    return false;
}

void File::close() {
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
}

bool deleteFile(const Text& path) { return !path.empty() && DeleteFileW(wide(path)) != 0; }

PathKind pathKind(const Text& path) {
    if (path.empty()) return PathKind::Missing;
    const DWORD attributes = GetFileAttributesW(wide(path));
    // Any failure to read the attributes, not only a path that is not there, reads as Missing.
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::Directory : PathKind::File;
}

bool pathFileExists(const Text& path) { return !path.empty() && PathFileExistsW(wide(path)) != 0; }

bool driveExists(char16_t letter) {
    // Lower case becomes upper case by subtracting 32 ('a' 97 to 'A' 65); bit 0 of
    // GetLogicalDrives is drive A, so 'C' tests bit 2.
    if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - 32);
    if (letter < u'A' || letter > u'Z') return false;
    return (GetLogicalDrives() >> (letter - u'A')) & 1;
}

// entries is always cleared first; false when the pattern is empty or FindFirstFileW fails.
bool findEntries(const Text& pattern, std::vector<FindEntry>& entries) {
    entries.clear();
    if (pattern.empty()) return false;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(wide(pattern), &data);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        FindEntry entry;
        entry.name = Text(reinterpret_cast<const char16_t*>(data.cFileName));
        entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Directories get size 0; a file's size joins its two halves, so high 1 and low 5 give
        // 4294967301.
        entry.size = entry.isDirectory
                         ? 0
                         : static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return true;
}

}  // namespace platform
