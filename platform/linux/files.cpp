// Files with Windows semantics: drive C: under a folder of ours, names that
// Windows refuses, FindFirstFileW matching, and CreateFileW share modes.
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/linux/paths.h"
#include "platform/platform.h"
#include "platform/text_rules.h"

namespace platform {

namespace {

// Both slashes separate names, as Windows takes them; nativePath also uses this to spot a leading
// pair such as a UNC prefix.
bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Control characters and < > : " | are refused in every name; * and ? pass only when wildcards are
// allowed, which appendComponents grants to the final name alone.
bool refusedCharacter(char16_t c, bool allowWildcards) {
    if (c < 0x20) return true;
    switch (c) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'|': return true;
    case u'*':
    case u'?': return !allowWildcards;
    default: return false;
    }
}

// Appends the components of a relative Windows path, checking each name.
bool appendComponents(const Text& rest, std::string& out, bool allowWildcards) {
    // The loop runs while start <= size, so a trailing separator still yields one empty name;
    // empty names, also from doubled separators, are skipped rather than refused. Example:
    // "a\\\\b\\" appends "a", then "/b".
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = start;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        const Text name = rest.substr(start, end - start);
        // A name is the last one when no separator follows it, so "*\\x" is refused while "x\\*"
        // keeps its wildcard.
        const bool last = end >= rest.size();
        for (char16_t c : name) {
            if (refusedCharacter(c, allowWildcards && last)) return false;
        }
        if (!name.empty()) {
            // A separator is added only when out lacks one, so the root "/" followed by "etc"
            // gives "/etc", not "//etc".
            if (!out.empty() && out.back() != '/') out += '/';
            out += textToUtf8(name);
        }
        if (last) break;
        start = end + 1;
    }
    return true;
}

// Share modes are emulated with open-file-description locks on bytes far past
// any real content: each opener marks what it does and what it denies, and an
// opener whose wish conflicts with another's marks is refused, as CreateFileW
// refuses it with ERROR_SHARING_VIOLATION.
constexpr off_t kMarkBase = 0x7000000000000000LL;
// Each mark is its own byte at kMarkBase plus this value.
enum Mark { kHasRead = 0, kHasWrite = 1, kDeniesRead = 2, kDeniesWrite = 3 };

// The one-byte lock that stands for a mark.
struct flock markLock(short type, Mark mark) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kMarkBase + mark;
    lock.l_len = 1;
    return lock;
}

// F_OFD_GETLK reports whether a write lock on the byte would conflict. Locks held through this
// same open file description never conflict with it, so only other openers' marks are seen. A
// failed query counts as no mark.
bool markHeldByOthers(int fd, Mark mark) {
    struct flock lock = markLock(F_WRLCK, mark);
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
    return lock.l_type != F_UNLCK;
}

// A shared read lock, so any number of openers can hold the same mark at once.
bool setMark(int fd, Mark mark) {
    struct flock lock = markLock(F_RDLCK, mark);
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Every opener reads and denies write. Example: A opens for reading and holds HasRead and
// DeniesWrite. B asking to write then finds DeniesWrite and is refused. C asking to read finds
// neither DeniesRead nor HasWrite and is let in. Only Share::Exclusive also denies read.
bool claimShare(int fd, bool write, Share share) {
    const bool deniesRead = share == Share::Exclusive;
    if (markHeldByOthers(fd, kDeniesRead)) return false;  // we always read
    if (write && markHeldByOthers(fd, kDeniesWrite)) return false;
    if (deniesRead && markHeldByOthers(fd, kHasRead)) return false;
    if (markHeldByOthers(fd, kHasWrite)) return false;  // both modes deny write
    // If a mark fails partway, openShared closes the descriptor, which drops the marks already
    // set.
    return setMark(fd, kHasRead) && (!write || setMark(fd, kHasWrite)) && (!deniesRead || setMark(fd, kDeniesRead)) &&
           setMark(fd, kDeniesWrite);
}

FileFault faultOf(int error) { return error == ENOSPC || error == EDQUOT ? FileFault::DiskFull : FileFault::Other; }

// The flow is: map the path, open, reject anything not a regular file (a directory opens fine
// read-only), then claim the share. Only the last step reports InUse. Mode 0700 matters only when
// O_CREAT makes a new file.
int openShared(const Text& path, int flags, bool write, Share share, FileFault& fault) {
    fault = FileFault::Other;
    std::string native;
    if (!nativePath(path, native)) return -1;
    const int fd = open(native.c_str(), flags | O_CLOEXEC, 0700);
    if (fd < 0) {
        fault = faultOf(errno);
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (!claimShare(fd, write, share)) {
        fault = FileFault::InUse;
        ::close(fd);
        return -1;
    }
    fault = FileFault::NoFault;
    return fd;
}

}  // namespace

// Four forms are accepted. "/..." stays a native absolute path. "C:" or "c:" maps under
// driveCFolder(), and other drive letters fail. A single leading separator roots the path at
// driveCFolder(). Anything else stays relative to the working directory. Example:
// "C:\\Temp\\a.txt" gives driveCFolder() + "/Temp/a.txt".
bool nativePath(const Text& path, std::string& out, bool allowWildcards) {
    out.clear();
    if (path.empty()) return false;
    if (path[0] == u'/') {
        out = "/";
        return appendComponents(path.substr(1), out, allowWildcards);
    }
    if (path.size() >= 2 && path[1] == u':') {
        const char16_t letter = path[0];
        if (letter != u'C' && letter != u'c') return false;
        out = driveCFolder();
        Text rest = path.substr(2);
        return appendComponents(rest, out, allowWildcards);
    }
    if (isSeparator(path[0])) {
        if (path.size() >= 2 && isSeparator(path[1])) return false;  // UNC or device path
        out = driveCFolder();
        return appendComponents(path.substr(1), out, allowWildcards);
    }
    return appendComponents(path, out, allowWildcards) && (out.empty() ? (out = ".", true) : true);
}

File::~File() { close(); }

bool File::isOpen() const { return fd_ >= 0; }

// The source's descriptor becomes -1, so its destructor does not close the one moved here.
File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)), fault_(other.fault_) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        fault_ = other.fault_;
    }
    return *this;
}

// Closing first releases a reused File's old descriptor and its share marks.
bool File::openForRead(const Text& path, Share share) {
    close();
    fd_ = openShared(path, O_RDONLY, false, share, fault_);
    return fd_ >= 0;
}

bool File::create(const Text& path, Share share) {
    close();
    // There is no O_TRUNC: the file is emptied only after the share claim succeeds, so a file
    // another opener holds is refused untouched.
    fd_ = openShared(path, O_RDWR | O_CREAT, true, share, fault_);
    // CREATE_ALWAYS replaces the attributes of a file that was there, too, so
    // a replaced file is as private and startable as a new one.
    if (fd_ >= 0 && (ftruncate(fd_, 0) != 0 || fchmod(fd_, 0700) != 0)) {
        fault_ = faultOf(errno);
        close();
    }
    return fd_ >= 0;
}

bool File::openAndTruncate(const Text& path, Share share) {
    close();
    // Without O_CREAT a missing file fails at open.
    fd_ = openShared(path, O_RDWR, true, share, fault_);
    if (fd_ >= 0 && ftruncate(fd_, 0) != 0) {
        fault_ = faultOf(errno);
        close();
    }
    return fd_ >= 0;
}

// A single read may return fewer bytes than asked. An interrupted read is retried, and any other
// failure returns 0.
size_t File::read(void* buffer, size_t size) {
    if (fd_ < 0) return 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) return 0;
    }
}

// Loops until every byte is written. A shorter count means fault_ was set, and a write of zero
// bytes counts as Other.
size_t File::write(const void* buffer, size_t size) {
    if (fd_ < 0) return 0;
    size_t done = 0;
    const char* bytes = static_cast<const char*>(buffer);
    while (done < size) {
        const ssize_t n = ::write(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fault_ = n < 0 ? faultOf(errno) : FileFault::Other;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

bool File::truncateToStart() {
    // The descriptor is rewound as well as truncated, so the next write lands at offset 0.
    if (fd_ >= 0 && ftruncate(fd_, 0) == 0 && lseek(fd_, 0, SEEK_SET) == 0) return true;
    fault_ = faultOf(errno);
    return false;
}

void File::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool deleteFile(const Text& path) {
    std::string native;
    struct stat info;
    // lstat, so a symbolic link is removed itself, never followed; directories are refused.
    if (!nativePath(path, native) || lstat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    if (S_ISREG(info.st_mode)) {
        const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            // This fresh descriptor holds no marks, so any mark found belongs to another opener.
            // If the file cannot be opened, the check is skipped.
            const bool inUse = markHeldByOthers(fd, kHasRead) || markHeldByOthers(fd, kHasWrite);
            ::close(fd);
            if (inUse) return false;
        }
    }
    return unlink(native.c_str()) == 0;
}

PathKind pathKind(const Text& path) {
    std::string native;
    struct stat info;
    // stat follows links, and anything other than a directory counts as a file.
    if (!nativePath(path, native) || stat(native.c_str(), &info) != 0) return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Directory : PathKind::File;
}

bool pathFileExists(const Text& path) { return pathKind(path) != PathKind::Missing; }

// Only drive C exists, and only while its folder is a directory.
bool driveExists(char16_t letter) {
    if (letter != u'C' && letter != u'c') return false;
    struct stat info;
    return stat(driveCFolder().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool findEntries(const Text& pattern, std::vector<FindEntry>& entries) {
    entries.clear();
    std::string native;
    if (!nativePath(pattern, native, true)) return false;
    // The name pattern is what follows the last separator. For "C:\\Temp\\*.txt" it is "*.txt",
    // and the folder is native up to its last slash: "." without one, "/" when that slash is
    // first.
    size_t nameStart = pattern.size();
    while (nameStart > 0 && !isSeparator(pattern[nameStart - 1])) --nameStart;
    const Text namePattern = pattern.substr(nameStart);
    if (namePattern.empty()) return false;  // FindFirstFileW refuses "folder\"
    const size_t slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));

    auto add = [&](const std::string& name) {
        struct stat info;
        const std::string full = folder + "/" + name;
        if (stat(full.c_str(), &info) != 0) return;
        FindEntry entry;
        entry.name = utf8ToText(name);
        entry.isDirectory = S_ISDIR(info.st_mode);
        entry.size = entry.isDirectory ? 0 : static_cast<int64_t>(info.st_size);
        entries.push_back(std::move(entry));
    };

    // Without a wildcard the one name is stat'ed directly, giving at most one entry.
    if (namePattern.find_first_of(u"*?") == Text::npos) {
        add(native.substr(slash == std::string::npos ? 0 : slash + 1));
        return !entries.empty();
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    // Entries come in readdir's order, "." and ".." included when the pattern matches them. A name
    // whose stat fails is dropped.
    while (const dirent* item = readdir(dir)) {
        const Text name = utf8ToText(item->d_name);
        if (wildcardMatch(namePattern.c_str(), name.c_str())) add(item->d_name);
    }
    closedir(dir);
    return !entries.empty();
}

}  // namespace platform
