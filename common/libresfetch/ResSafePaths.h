#pragma once
// Rules that keep names taken from server data and from zip entries inside their folders, and
// the process-wide claims that keep two running downloads off one temporary file.

#include "libreszip_global.h"

#include <QString>

class LIBRESZIP_API ResSafePaths {
public:
    // The name when it can stand as one file name in a folder (no separator, no NUL, not "",
    // "." or ".."); empty otherwise.
    static QString safeFileName(const QString &name);
    // Text that becomes part of a file name: separators and NUL become "_".
    static QString namePart(const QString &text);
    // "stem_n.ext" ("name_n" without an extension), used to tell colliding names apart.
    static QString numberedName(const QString &name, int n);

    // A zip entry name made relative to the extraction folder: "\" read as "/", a drive prefix
    // and leading separators removed, "." and empty components dropped, and everything up to and
    // including the last ".." dropped. changed tells whether any of that altered the name. A name
    // holding a NUL byte gives "" (no usable name).
    static QString confineEntryName(const QString &stored, bool *changed);
    // True when an existing component of base + "/" + relative (base itself excluded) is a
    // symbolic link, through which a write could leave base.
    static bool passesSymLink(const QString &base, const QString &relative);

    // folder + "/" + fileName, or a numbered form of it while another download holds that path;
    // the path is held until releaseTempPath.
    static QString claimTempPath(const QString &folder, const QString &fileName);
    static void releaseTempPath(const QString &path);
};
