// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/project/closing_text.h"

#include "tools/codepage/code_page.h"
#include "tools/codepage/transliteration.h"

bool EncodeClosingText(const std::string& path, const std::string& text, const ClosingTextOptions& options,
                       std::vector<uint8_t>* out, std::vector<DocDiagnostic>* diagnostics) {
    out->clear();
    const std::string screen = TextScreenCodePage(options.codepage);
    CodePage page;
    std::string error;
    if (!page.Load(screen, &error)) {
        diagnostics->push_back(DocDiagnostic{DocDiagnostic::ERROR, path, 0, 0, error});
        return false;
    }
    const std::string about = screen == options.codepage
                                  ? ", which the text screen shows"
                                  : ", which the text screen shows (it takes no code page " + options.codepage + ")";
    bool ok = true;
    int line = 1, column = 1;
    auto problem = [&](const std::string& message) {
        diagnostics->push_back(DocDiagnostic{DocDiagnostic::ERROR, path, line, column, message});
        ok = false;
    };
    for (size_t i = 0; i < text.size();) {
        uint8_t lead = static_cast<uint8_t>(text[i]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        bool whole = length > 0 && i + length <= text.size();
        // Runs only when the sequence fits in the text, so it reads nothing past the end.
        for (size_t k = 1; whole && k < length; k++) whole = (static_cast<uint8_t>(text[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            problem("invalid UTF-8: save the closing text as UTF-8");
            // One byte is skipped, not the whole length: in E2 82 41 the first two bytes are
            // reported and the "A" is still read.
            i++;
            column++;
            continue;
        }
        // The mask keeps the lead byte's payload. For C3 A9 it is 1F: C3 gives 3, and 3 shifted by
        // 6 with 29 from A9 makes E9.
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; k++) cp = cp << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        int byte = cp == 0 ? -1 : page.Encode(cp);
        const std::string standIn = byte < 0 && cp != 0 && options.transliterate ? StandIn(cp) : "";
        if (cp == 0) {
            problem("a zero byte would end the text here");
        } else if (!standIn.empty()) {
            diagnostics->push_back(DocDiagnostic{DocDiagnostic::WARNING, path, line, column,
                                                 WrittenAsStandIn(cp, page, standIn), STAND_IN_KIND});
            out->insert(out->end(), standIn.begin(), standIn.end());
        } else if (byte < 0) {
            problem(NotInCodePage(cp, page, options.transliterateOption, about));
        } else {
            out->push_back(static_cast<uint8_t>(byte));
        }
        i += length;
        if (cp == '\n') {
            line++;
            column = 1;
        } else {
            // Columns count characters of the source, not its bytes or those put out.
            column++;
        }
    }
    out->push_back(0);
    return ok;
}
