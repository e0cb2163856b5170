// SPDX-License-Identifier: GPL-2.0-or-later
// Files of the exported site besides its pages: names that change with their content, so that a
// host may cache them for ever, and gzip copies beside what compresses, for hosts that serve them
// to the browsers that ask.
#pragma once
#include <cstdint>
#include <string>

// "site-3f2a9c01b2d4.css" for `stem` "site" and `extension` ".css": a hash of the bytes in the name.
std::string ContentName(const std::string& stem, const std::string& extension, const std::string& bytes);

// Whether a file of this name is text a web host would send compressed (HTML, CSS, JavaScript,
// JSON, XML, plain text, SVG, WebAssembly).
bool Compressible(const std::string& name);

// Writes PATH.gz beside PATH: `bytes` gzip-compressed, always, so that no copy of an earlier
// export's PATH is left to be served. False with a reason when it cannot be written; *written is
// its size.
bool WriteGzipCopy(const std::string& path, const std::string& bytes, uint64_t* written, std::string* why);
