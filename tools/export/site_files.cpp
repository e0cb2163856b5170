// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/export/site_files.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "tools/io/tool_files.h"

// Names a file after a hash of its bytes, tells from a name's ending whether it is worth
// compressing, and writes a gzip copy beside a path. The functions share no state. WriteGzipCopy
// does not ask Compressible itself, so that choice is the caller's.
std::string ContentName(const std::string& stem, const std::string& extension, const std::string& bytes) {
    uint64_t hash = 14695981039346656037ull;   // FNV-1a
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    char hex[16];
    // The shift keeps the upper 48 bits, which %012llx prints as exactly 12 digits, leading zeros
    // included.
    std::snprintf(hex, sizeof hex, "%012llx", static_cast<unsigned long long>(hash >> 16));
    return stem + "-" + hex + extension;
}

bool Compressible(const std::string& name) {
    // The name must be longer than the ending, so a file called just ".css" does not count. Case
    // matters: "A.HTML" does not match.
    for (const char* ending : {".html", ".css", ".js", ".json", ".xml", ".txt", ".svg", ".wasm"})
        if (name.size() > std::char_traits<char>::length(ending) &&
            name.compare(name.size() - std::char_traits<char>::length(ending), std::string::npos, ending) == 0)
            return true;
    return false;
}

bool WriteGzipCopy(const std::string& path, const std::string& bytes, uint64_t* written, std::string* why) {
    *written = 0;
    z_stream z{};
    // 15 window bits and 16 for the gzip wrapper; the best compression, since a host sends the
    // copy many times over.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        *why = "zlib cannot start";
        return false;
    }
    // deflateBound gives the largest size the output can reach, so the single Z_FINISH call below
    // needs no loop.
    std::vector<uint8_t> out(deflateBound(&z, uLong(bytes.size())) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int status = deflate(&z, Z_FINISH);
    size_t size = out.size() - z.avail_out;
    deflateEnd(&z);
    if (status != Z_STREAM_END) {
        *why = "zlib cannot compress it";
        return false;
    }
    out.resize(size);
    // *written stays 0 on a failure, since it is set only after the file is out.
    if (!WriteOutput(path + ".gz", out, why)) return false;
    *written = size;
    return true;
}
