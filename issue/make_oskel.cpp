// make_oskel: the closing text "oskel.txt" from its UTF-8 source: converted to code page 437,
// the console's, and ended with the zero byte the reader prints up to.
//
// usage: make_oskel SOURCE.txt OUT
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_oskel SOURCE.txt OUT\n");
        return 1;
    }
    FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "make_oskel: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string text;
    char chunk[4096];
    // Appending exactly n bytes keeps any zero byte inside the source, so the check after the
    // conversion can still find it.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, n);
    std::fclose(in);

    iconv_t cd = iconv_open("CP437", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "make_oskel: iconv knows no CP437\n");
        return 1;
    }
    // A code page 437 character takes one byte and a UTF-8 one at least one, so the result can't
    // outgrow the source.
    std::vector<char> out(text.size() + 1);
    char* src = text.data();
    size_t srcLeft = text.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
        // iconv stops in front of the sequence it can't convert, so the bytes already consumed
        // give its offset, counted from 0.
        std::fprintf(stderr, "make_oskel: %s: byte %zu has no character in code page 437\n", argv[1],
                     text.size() - srcLeft);
        iconv_close(cd);
        return 1;
    }
    iconv_close(cd);
    size_t length = out.size() - dstLeft;
    for (size_t i = 0; i < length; ++i)
        if (out[i] == 0) {
            std::fprintf(stderr, "make_oskel: %s holds a zero byte, which would end the text early\n", argv[1]);
            return 1;
        }
    // Cut to what was written before the zero goes on; otherwise the unused tail of the buffer
    // would land in the file too.
    out.resize(length);
    out.push_back('\0');

    FILE* f = std::fopen(argv[2], "wb");
    // fclose belongs to the test because buffered bytes may reach the disk, and fail, only there.
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "make_oskel: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
