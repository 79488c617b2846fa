// Every operating-system service the core uses. The core speaks UTF-16 text
// and Windows paths; each declaration notes the Windows behaviour that the
// Linux implementation reproduces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Text = std::u16string;

// The program itself: the one call the platform layer makes into it, from
// the process entry (main, wWinMain). It prepares the process, sets the
// process-wide values, runs the main flow and shuts down; the result is the
// exit code, which is always 0.
int appEntry();

namespace platform {

// ---- text -----------------------------------------------------------------

// MultiByteToWideChar(CP_UTF8, 0): invalid sequences become U+FFFD.
Text utf8ToText(const std::string& bytes);
// WideCharToMultiByte(CP_UTF8): unpaired surrogates become U+FFFD.
std::string textToUtf8(const Text& text);
// CP_ACP is Windows-1252 (the code page of German, English and French Windows).
Text ansiToText(const std::string& bytes);
// A character outside the code page becomes "?" (WC_NO_BEST_FIT_CHARS).
std::string textToAnsi(const Text& text);

// ---- process set-up ---------------------------------------------------------

// CoInitializeEx/OleInitialize (STA) and InitCommonControlsEx; nothing on Linux.
void initComAndControls();
// The folder that stands for drive C: on Linux (a build setting); ignored on
// Windows, where drive C: is the real one.
void setDriveCFolder(const std::string& folder);

// GetThreadLocale: a Windows locale identifier (0x0407 for de_DE, ...).
unsigned threadLocale();

// GetEnvironmentVariableW / SetEnvironmentVariableW.
bool environmentVariable(const Text& name, Text& value);
bool setEnvironmentVariable(const Text& name, const Text& value);

// ---- files --------------------------------------------------------------

// What others may do while a file is open (the CreateFileW share modes the
// program uses): nothing, or only read.
enum class Share { Exclusive, Read };

// Why an open or a write of a File failed, as far as a user can act on it.
enum class FileFault { NoFault, InUse, DiskFull, Other };

// A file handle with Windows sharing rules. Closes itself.
class File {
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    // OPEN_EXISTING with GENERIC_READ.
    bool openForRead(const Text& path, Share share);
    // CREATE_ALWAYS with GENERIC_READ | GENERIC_WRITE: an existing file is
    // replaced (emptied), normal attributes.
    bool create(const Text& path, Share share);
    // OPEN_EXISTING with GENERIC_WRITE, then emptied (TRUNCATE_EXISTING).
    bool openAndTruncate(const Text& path, Share share);

    bool isOpen() const;
    // Returns the number of bytes read; 0 at the end or on failure.
    size_t read(void* buffer, size_t size);
    // Returns the number of bytes written; fewer than asked on failure.
    size_t write(const void* buffer, size_t size);
    // Empties the file and writes on from its start (SetFilePointerEx and
    // SetEndOfFile), keeping it open with its share mode.
    bool truncateToStart();
    void close();
    // Why the last open, write or truncation failed: another program holds
    // the file (ERROR_SHARING_VIOLATION), the disk is full, or anything else.
    FileFault fault() const { return fault_; }

private:
#ifdef _WIN32
    void* handle_ = nullptr;  // a HANDLE; null when closed
#else
    int fd_ = -1;
#endif
    FileFault fault_ = FileFault::NoFault;
};

// DeleteFileW: fails for a directory, a missing file, or a file that is open
// (none of the program's openers shares delete access).
bool deleteFile(const Text& path);

enum class PathKind { Missing, File, Directory };
// GetFileAttributesW, read as "nothing there", "a file" or "a directory".
PathKind pathKind(const Text& path);
// PathFileExistsW: a wildcard or any name Windows refuses never exists.
bool pathFileExists(const Text& path);
// Whether "X:" names a drive that exists (only C: does on Linux).
bool driveExists(char16_t letter);

struct FindEntry {
    Text name;
    bool isDirectory = false;
    int64_t size = 0;
};
// FindFirstFileW/FindNextFileW over one pattern; "*" and "?" are matched
// case-insensitively in the last component only. Returns false when the
// enumeration cannot be started (no folder, or no entry matched).
bool findEntries(const Text& pattern, std::vector<FindEntry>& entries);

// GetTempPathW: the per-user temporary folder, ending with a separator.
Text tempPath();
// GetLongPathNameW: false when the path does not exist.
bool longPathName(const Text& path, Text& longPath);

// ---- network ------------------------------------------------------------

// The proxies that the system's configuration names for url, in the order to
// try them: proxy URLs with their scheme ("http://host:port",
// "socks5://host:port") and "DIRECT" for a direct connection. Empty when the
// configuration cannot be read or gives no answer within timeoutMs.
// WinHttpGetIEProxyConfigForCurrentUser and WinHttpGetProxyForUrl on Windows;
// the desktop's proxy settings on Linux.
std::vector<std::string> systemProxiesFor(const std::string& url, int timeoutMs);
// Whether a proxy asking for NTLM or Negotiate can be answered, when no user
// name is given, with the signed-in user's own credentials: SSPI on Windows;
// never on Linux.
bool proxySignsInAsUser();

// ---- certificates -------------------------------------------------------

// One attribute of an X.500 name: its object identifier in dotted form
// ("2.5.4.3" for CN) and its value; the value is empty when it is not a
// text.
struct NameAttribute {
    std::string oid;
    Text value;
};
// The attributes of a DER-encoded X.500 name (a certificate's subject), in
// the order they stand; false when the bytes are not one well-formed name
// and nothing more. CryptDecodeObjectEx with X509_UNICODE_NAME on Windows,
// d2i_X509_NAME and ASN1_STRING_to_UTF8 on Linux.
bool decodeX500Name(const std::string& der, std::vector<NameAttribute>& attributes);

// ---- processes ----------------------------------------------------------

// A started program with the read end of its standard output pipe.
class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // CreateProcessW with the command line, split by the Windows rules. A
    // program named without a folder is looked up:
    //   Win32: in the system folder only (PowerShell in its own folder
    //     there), never in the program's folder or the current one;
    //   Linux: in the program's own folder, then along PATH, where the
    //     stand-ins for Windows' programs are.
    // The working directory is the current one when empty. With
    // captureOutput the program's standard output is a pipe we read.
    bool start(const Text& commandLine, const Text& workingDirectory, bool hidden, bool captureOutput);
    // WaitForSingleObject(process, 0) == WAIT_OBJECT_0.
    bool hasEnded();
    // PeekNamedPipe: bytes waiting in the pipe; 0 when the query fails.
    size_t available();
    // ReadFile until size bytes arrived or the pipe broke.
    std::string read(size_t size);
    // Blocks until output is waiting, the program ends, or the time passes,
    // so a waiting caller does not spin a CPU.
    void waitForActivity(int milliseconds);
    // Ends the program and every program it started (a job object on
    // Windows, a process group on Linux), then waits for its end.
    void terminate();
    // Closes the process handle and the pipe; the program is not terminated.
    void close();

private:
#ifdef _WIN32
    void* process_ = nullptr;  // HANDLEs
    void* pipe_ = nullptr;
    void* job_ = nullptr;
#else
    int pid_ = -1;
    int pidfd_ = -1;
    int pipe_ = -1;
    bool ended_ = false;
#endif
};

// ShellExecuteExW with the default verb, mask 0x540 and no error UI.
bool shellOpen(const Text& target, const Text& workingDirectory);

// ---- user interface -------------------------------------------------------

// The program's windows, a handle type for each kind, opaque to the core:
// the main window, the container of its web view, and the waiting window.
struct MainWindowHandle;
struct WebViewContainerHandle;
struct BusyWindowHandle;
using MainWindow = MainWindowHandle*;
using WebViewContainer = WebViewContainerHandle*;
using BusyWindow = BusyWindowHandle*;

// The message boxes the program shows, and their answers. The values are
// MessageBoxW's own (MB_OK; MB_ICONERROR; MB_YESNO | MB_ICONERROR;
// MB_YESNO | MB_ICONINFORMATION; IDOK, IDYES, IDNO), which the Win32 layer
// passes through; NotShown: no box could be shown.
enum class BoxFlags : unsigned { Ok = 0, OkError = 16, YesNoError = 20, YesNoInformation = 68 };
enum class BoxAnswer : int { NotShown = 0, Ok = 1, Yes = 6, No = 7 };
// MessageBoxW with the owner rule: the foreground window if it belongs to
// this process, else none. Other windows of the program are disabled while
// the box is open.
BoxAnswer messageBox(const Text& title, const Text& text, BoxFlags flags);

// A modal one-line input dialog: the entry's text when confirmed with OK or
// Return, cancelValue otherwise. width is in 1/96-inch units.
Text inputDialog(const Text& title, const Text& message, int width, const Text& defaultText, const Text& cancelValue);

// A small window that tells the user the program is busy and lets them give
// up: the title, the text, an indeterminate progress and a Cancel button that
// has the focus. Cancel, Escape and the window's close button each make
// closeRequested true; the window stays until closeBusyWindow. Centred on the
// primary screen and scaled to the screen DPI like the input dialog; shown at
// once. Null when it cannot be created. Its events are served by serveEvents.
BusyWindow showBusyWindow(const Text& title, const Text& text);
void closeBusyWindow(BusyWindow window);
// Sets up now what the first window needs (GTK on Linux; nothing on
// Windows), so that a busy window shows without that delay when its time
// comes. Call on the main thread, before the busy window's time comes; the
// work it will cover may already run on another thread.
void prepareBusyWindow();

// ---- one program at a time ----------------------------------------------

// Claims this program's place in the user's session, under a name taken
// from the executable's file name, so that differently named copies stay
// apart: a named mutex in the Local\ namespace on Windows, the session
// bus's application uniqueness (GApplication) on Linux. False when an
// earlier start holds it: that program has been asked to bring its current
// window (a box, the proxy dialog, the waiting window or the main window)
// to the front, restored if minimised, and this start should end. True for
// a first start, and whenever uniqueness cannot be had (no session bus).
// The place is the program's until it ends.
bool claimSingleInstance();

// ---- main window and web view ---------------------------------------------

// A top-level window with a title bar, a system menu and a close button, not
// resizable, whose client area is clientWidth x clientHeight logical pixels
// scaled by the screen DPI / 96, or as much of that as the primary monitor's
// work area holds (the page then scrolls); centred on that work area and
// never past its edges, shown at once, with the program icon and the
// button-face background.
MainWindow createMainWindow(const Text& title, int clientWidth, int clientHeight);
// The client size in logical pixels (pixels divided by DPI / 96).
void clientSize(MainWindow window, int& width, int& height);
// A child control at (x, y) with the given size in logical pixels.
WebViewContainer createContainer(MainWindow parent, int x, int y, int width, int height);
// Dispatches every event of the thread until the close request of window.
void runUntilClosed(MainWindow window);
// Whether the user has asked to close window. A close request also ends a
// message box that is open at the time, as if its close button was used.
bool closeRequested(MainWindow window);
bool closeRequested(BusyWindow window);
// Dispatches the events of the thread that are waiting, after waiting up to
// maxWaitMilliseconds for the first one. Only for the GUI thread.
void serveEvents(int maxWaitMilliseconds);
// Makes a serveEvents that is waiting return; callable from any thread.
void wakeEventLoop();

// ---- web view engine -------------------------------------------------------

// A page's call of a bound name: the name, the call's id and the JSON text
// of the array of its arguments, as the page serialised it.
using WebViewCalls = std::function<void(const std::string& name, const std::string& id, const std::string& params)>;

// The browser engine inside a container: WebKitGTK through the webview
// library on Linux, WebView2 on Windows. Both give the page the same bridge:
// each bound name is a function on window that returns a Promise and posts
// {"id", "method", "params"}; a reply runs
// window.__webview__.onReply(id, status, result). Calls and replies run in
// order as events of the GUI thread.
class WebViewEngine {
public:
    virtual ~WebViewEngine() = default;
    // Where the page's calls of every bound name go; set before the first
    // bind. The engine keeps the names, the caller what answers them.
    virtual void setCalls(WebViewCalls calls) = 0;
    // Makes name a function on window in every document from now on, and in
    // the one shown; its calls go where setCalls said.
    virtual void bind(const std::string& name) = 0;
    // Takes name off window; calls of it get no reply.
    virtual void unbind(const std::string& name) = 0;
    // Answers the call id; an empty result reaches the page as undefined.
    virtual void reply(const std::string& id, int status, const std::string& result) = 0;
    // Shows an HTML document of its own, without an address.
    virtual void setPage(const std::string& html) = 0;
    // Runs a script in the page, without waiting for its result.
    virtual void eval(const std::string& script) = 0;
    // Keeps the view on the first page it shows: every later navigation and
    // every new window is refused, whatever starts it. The address of a
    // refused link that the user activated goes to opener, which decides
    // whether to open it elsewhere. False when it cannot be set.
    virtual bool holdFirstPage(void (*opener)(const Text& address)) = 0;
};

// The engine, started inside container and filling it, with developer tools
// only when debug is set, the status bar off, script dialogs on and clipboard
// reading granted; it keeps filling the container. Null when the engine is
// missing or does not start; the window then stays empty. Dispatches the
// thread's events while the engine starts.
std::unique_ptr<WebViewEngine> createWebViewEngine(WebViewContainer container, bool debug);

}  // namespace platform
