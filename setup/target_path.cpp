#include "setup/target_path.h"

#include "base/path_size.h"
#include "platform/text_rules.h"

Text urlPath(const Text& url) {
    const size_t scheme = url.find(u"://");
    if (scheme == Text::npos) return Text();
    const size_t slash = url.find(u'/', scheme + 3);
    if (slash == Text::npos) return Text();
    const size_t query = url.find(u'?', slash + 1);
    const Text path = url.substr(slash + 1, query == Text::npos ? Text::npos : query - slash - 1);
    // The path is cut before the ANSI round trip, so that a character the
    // code page lacks becomes a "?" in the name (which no file may have)
    // instead of a query that cuts the name short.
    return platform::ansiToText(platform::textToAnsi(path));
}

Text lastPathSegment(const Text& path) {
    const size_t separator = path.find_last_of(u"/\\");
    size_t start = separator == Text::npos ? 0 : separator + 1;
    if (start == 0 && !path.empty() && path[0] == u'"') start = 1;
    const size_t quote = path.find(u'"', start);
    return path.substr(start, quote == Text::npos ? Text::npos : quote - start);
}

bool isPlainFileName(const Text& name) {
    if (name.empty()) return true;
    for (char16_t c : name) {
        if (c == u':' || c < 0x20) return false;
    }
    if (name.back() == u'.' || name.back() == u' ') return false;
    // Windows opens a device for its name before any extension, blanks cut.
    Text base = name.substr(0, name.find(u'.'));
    while (!base.empty() && base.back() == u' ') base.pop_back();
    for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL"}) {
        if (base.size() == 3 && platform::startsWithCaseless(base, device)) return false;
    }
    if (base.size() == 4 &&
        (platform::startsWithCaseless(base, u"COM") || platform::startsWithCaseless(base, u"LPT"))) {
        const char16_t digit = base[3];
        if ((digit >= u'1' && digit <= u'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3) return false;
    }
    return true;
}

Text setupTargetPath(const Text& url) {
    // Without a temporary folder the bare file name would be a path in the
    // current folder, and the setup would be started from wherever the
    // system finds that name. A name that is not one plain file would write
    // into a stream of another file ("setup.exe:x.exe"), or to a device.
    const Text folder = temporaryFolder();
    const Text name = lastPathSegment(urlPath(url));
    return folder.empty() || !isPlainFileName(name) ? Text() : folder + name;
}
