/*
 * Deflates the given name and bytes pairs into a zip on disk, then reads that scratch file back
 * into memory as the result. A failed step makes the result empty, yet the archive is still closed
 * and the scratch file removed.
 */
#include "PolicyPackage.h"

#include <minizip/zip.h>

#include <cstdio>
#include <fstream>
#include <sstream>

std::string PolicyPackage::make(const Files &files, const std::string &workFile)
{
    zipFile zip = zipOpen64(workFile.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return {};
    bool ok = true;
    for (const auto &[name, bytes] : files) {
        zip_fileinfo info = {};
        ok = ok
             && zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION, bytes.size() > 0xffffffffu ? 1 : 0)
                    == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())) == ZIP_OK;
        ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    }
    // The call stands before ok, so the handle is released even after a failed entry.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    std::string out;
    if (ok) {
        std::ifstream in(workFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        out = text.str();
    }
    std::remove(workFile.c_str());
    return out;
}
