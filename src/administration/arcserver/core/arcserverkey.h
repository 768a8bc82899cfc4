#pragma once

// The archive server's key file (arcserver.key beside the settings unless KeyFile names
// another): one line, the key that Talvora proves it knows before any command but the
// test (arcauth.h). Owner only (mode 0600); the key is never logged.

#include <QString>

namespace archive {

struct ServerKey {
    QString key;          // empty when it could not be had
    QString error;        // why (Russian, for the log); empty when the key is there
    bool created = false; // the file was missing and has been made now
};

// Reads the key file. A missing file is made with a new key when createWhenMissing
// (exclusively: a file made meanwhile by another is read instead). A file that other
// users may read or write, or whose text is no key, gives an error and no key.
ServerKey LoadServerKey(const QString &path, bool createWhenMissing = true);

// Writes a new key to path, replacing an old one (atomically, owner only); the new key
// is returned in `key`, the failure in `error`.
ServerKey WriteNewServerKey(const QString &path);

} // namespace archive
