// Where a setup is saved: the file name its address gives, and the rules a
// name must keep to be one plain file.
#pragma once

#include "platform/platform.h"

// The path of a URL after the host, without its leading "/" and without the
// query; a fragment stays, escapes are not decoded. Works in the ANSI code page.
Text urlPath(const Text& url);
// The last segment of a path, up to a double quote.
Text lastPathSegment(const Text& path);
// Whether a file name is one plain file: no stream (":"), no control
// character, no dot or blank at its end, no device name (CON, NUL, COM1, ...,
// with or without an extension). The empty name counts as plain; as the
// temporary folder itself it fails the download.
bool isPlainFileName(const Text& name);
// Where a setup is downloaded to: the temporary folder and the URL's last
// segment; the empty text when there is no temporary folder or the segment
// is not a plain file name.
Text setupTargetPath(const Text& url);
