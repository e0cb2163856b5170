#include "tools/project/closing_text.h"

#include <iconv.h>

#include <cstdio>

#include "tools/project/manifest.h"

bool EncodeClosingText(const std::string& path, const std::string& text, const std::string& codepage,
                       std::vector<uint8_t>* out, std::vector<Diagnostic>* diagnostics) {
    out->clear();
    iconv_t cd = iconv_open(IconvCodePage(codepage).c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        diagnostics->push_back(Diagnostic{path, 0, 0, "iconv knows no code page '" + codepage + "'", false});
        return false;
    }
    bool ok = true;
    int line = 1, column = 1;
    auto problem = [&](const std::string& message) {
        diagnostics->push_back(Diagnostic{path, line, column, message, false});
        ok = false;
    };
    for (size_t i = 0; i < text.size();) {
        uint8_t lead = static_cast<uint8_t>(text[i]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        bool whole = length > 0 && i + length <= text.size();
        for (size_t k = 1; whole && k < length; k++) whole = (static_cast<uint8_t>(text[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            problem("invalid UTF-8");
            i++;
            column++;
            continue;
        }
        char in[4], converted[8];
        text.copy(in, length, i);
        char* inPtr = in;
        char* outPtr = converted;
        size_t inLeft = length, outLeft = sizeof converted;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (lead == 0) {
            problem("a zero byte would end the text here");
        } else if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0) {
            uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
            for (size_t k = 1; k < length; k++) cp = cp << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
            problem(std::string("character ") + hex + " is not in code page " + codepage);
        } else {
            out->insert(out->end(), converted, outPtr);
        }
        i += length;
        if (lead == '\n') {
            line++;
            column = 1;
        } else {
            column++;
        }
    }
    iconv_close(cd);
    out->push_back(0);
    return ok;
}
