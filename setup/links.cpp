#include "setup/links.h"

#include "platform/text_rules.h"

void openLink(const Text& address) {
    // Links are only ever opened, never run: a path or command line in the
    // list must not start an unsigned program.
    if (platform::startsWithCaseless(address, u"http://") || platform::startsWithCaseless(address, u"https://") ||
        platform::startsWithCaseless(address, u"mailto:")) {
        platform::shellOpen(address, Text());
    }
}
