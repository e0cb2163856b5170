// CDocument: opening a document page and replaying its text, pictures and links.
#include "viewer/document.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "format/byte_view.h"
#include "res/resource.h"

namespace {

// Header: 4 bytes the viewer ignores, the page count, an 80-byte title, then the page table.
constexpr size_t kPageCountAt = 4, kTitleAt = 8, kTitleBytes = 80, kPageTableAt = 88;
constexpr size_t kPictureRecord = 25, kLinkRecord = 33, kNameBytes = 13;
constexpr int32_t kEndMarker = -1;

// Link rows are stored 25 rows above the screen row they mean; saturate rather than wrap.
int32_t ScreenRow(int32_t y) {
    return y > INT32_MAX - 25 ? INT32_MAX : y + 25;
}

// A 13-byte name field, copied up to its NUL and zero-padded; a field without its NUL gives its
// first 12 characters.
void ReadName(const ByteView& doc, size_t at, char name[kNameBytes]) {
    std::memset(name, 0, kNameBytes);
    uint8_t c;
    for (size_t k = 0; k < kNameBytes - 1 && doc.U8(at + k, &c) && c != 0; k++) name[k] = static_cast<char>(c);
}

void Clear(Picture* picture) {
    if (picture) std::memset(PicturePixels(picture), 0, PictureBytes(picture->width, picture->height) - 4);
}

}  // namespace

CDocument::CDocument()
    : pagePicture(PictureAlloc(PAGE_WIDTH, PAGE_HEIGHT)),
      titlePicture(PictureAlloc(TITLE_WIDTH, TITLE_HEIGHT)),
      counterPicture(PictureAlloc(COUNTER_WIDTH, COUNTER_HEIGHT)),
      currentPage(0),
      documentName{},
      document(nullptr),
      documentLength(0),
      title{},
      resource(nullptr),
      fonts{},
      currentFont{},
      links{},
      historyNewest(nullptr),
      historyOldest(nullptr),
      historyCount(0) {}

CDocument::~CDocument() {
    while (historyNewest) {
        HistoryEntry* older = historyNewest->older;
        delete historyNewest;
        historyNewest = older;
    }
    historyOldest = nullptr;
    historyCount = 0;
    PictureFree(pagePicture);
    PictureFree(titlePicture);
    PictureFree(counterPicture);
}

int32_t CDocument::CurrentPage() const {
    return document ? currentPage : 0;
}

int32_t CDocument::PageCount() const {
    int32_t count = 0;
    if (document) ByteView(document, documentLength).I32(kPageCountAt, &count);
    return count;
}

const char* CDocument::Title() const {
    return document ? title : nullptr;
}

void CDocument::DrawTitle() {
    Clear(titlePicture);
    DrawString(titlePicture, fonts[0], document ? title : "");
}

void CDocument::DrawPageCounter() {
    char text[24];
    std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(CurrentPage()), static_cast<int>(PageCount()));
    Clear(counterPicture);
    DrawString(counterPicture, fonts[0], text);
}

void CDocument::Open(const char* name, int32_t page, int32_t flag) {
    if (flag == 1) PushHistory(documentName, currentPage);

    // The name may be documentName itself: take a copy before anything changes.
    char newName[sizeof documentName];
    std::snprintf(newName, sizeof newName, "%s", name ? name : "");
    if (std::strcmp(documentName, newName) != 0) {
        if (resource) {
            resource->Release(documentName);
            int32_t length = 0;
            document = resource->Load(newName, &length);
            documentLength = length > 0 ? length : 0;
        }
        ByteView doc(document, document ? documentLength : 0);
        ByteView field = doc.Sub(kTitleAt, kTitleBytes - 1);
        size_t n = 0;
        while (n < field.Size() && field.Data()[n] != 0) n++;
        if (n) std::memcpy(title, field.Data(), n);
        title[n] = 0;
    }
    std::memcpy(documentName, newName, sizeof documentName);
    currentPage = page;

    DrawTitle();
    DrawPageCounter();
    Clear(pagePicture);

    // The page table has no end of its own: search it, and what follows, within the document.
    ByteView doc(document, document ? documentLength : 0);
    int32_t record = -1;
    for (size_t at = kPageTableAt; doc.Has(at, 8); at += 8) {
        int32_t number = 0;
        doc.I32(at, &number);
        if (number == currentPage) {
            doc.I32(at + 4, &record);
            break;
        }
    }

    int32_t linksAt = -1;
    if (record >= 0) {
        int32_t text = -1;
        if (doc.I32(static_cast<size_t>(record), &text)) DrawText(text);
        DrawPictures(record, &linksAt);
    }
    FillLinks(linksAt);
}

void CDocument::DrawText(int32_t offset) {
    if (offset < 0) return;
    ByteView doc(document, documentLength);
    int64_t x = 8, y = 5;
    for (size_t at = static_cast<size_t>(offset);;) {
        uint8_t code;
        if (!doc.U8(at, &code) || code == 255) return;   // text without its end stops at the end
        switch (code) {
            case 2: currentFont = fonts[0]; break;
            case 3: currentFont = fonts[1]; break;
            case 4: currentFont = fonts[2]; break;
            case 6: currentFont = fonts[3]; break;
            case 7: currentFont = fonts[4]; break;
            case 5: break;
            case 9: at += 4; break;   // the four bytes behind it are skipped unread
            case 13:
                x = 8;
                y += GLYPH_HEIGHT;
                break;
            default: Glyph(pagePicture, currentFont, code, &x, y); break;
        }
        at++;
    }
}

void CDocument::DrawPictures(int32_t record, int32_t* linksAt) {
    ByteView doc(document, documentLength);
    size_t at = static_cast<size_t>(record) + 4;
    for (;;) {
        int32_t first;
        if (!doc.I32(at, &first)) return;
        if (first == kEndMarker) {
            if (at + 4 <= INT32_MAX) *linksAt = static_cast<int32_t>(at + 4);
            return;
        }
        if (!doc.Has(at, kPictureRecord)) return;
        char name[kNameBytes];
        int32_t x = 0, y = 0, keyed = 0;
        ReadName(doc, at, name);
        doc.I32(at + 13, &x);
        doc.I32(at + 17, &y);
        doc.I32(at + 21, &keyed);
        at += kPictureRecord;

        int32_t length = 0;
        const uint8_t* bytes = resource ? resource->Load(name, &length) : nullptr;
        ByteView source(bytes, bytes && length > 0 ? length : 0);
        uint16_t width = 0, height = 0;
        if (pagePicture && source.U16(0, &width) && source.U16(2, &height) && width > 0) {
            // A picture shorter than its header says is drawn as far as its rows reach.
            size_t rows = (source.Size() - 4) / (2 * size_t(width));
            if (rows > height) rows = height;
            int64_t left = x, top = int64_t(y) - 35;
            int64_t c0 = left < 0 ? -left : 0;
            int64_t c1 = left + width > PAGE_WIDTH ? PAGE_WIDTH - left : width;
            int64_t r0 = top < 0 ? -top : 0;
            int64_t r1 = top + int64_t(rows) > PAGE_HEIGHT ? PAGE_HEIGHT - top : int64_t(rows);
            uint16_t* page = PicturePixels(pagePicture);
            for (int64_t r = r0; r < r1 && c0 < c1; r++) {
                const uint8_t* from = source.Data() + 4 + (size_t(r) * width + size_t(c0)) * 2;
                uint16_t* to = page + (top + r) * PAGE_WIDTH + left + c0;
                size_t n = size_t(c1 - c0);
                if (keyed == 0) {
                    std::memcpy(to, from, n * 2);
                } else {
                    for (size_t k = 0; k < n; k++) {
                        uint16_t p;
                        std::memcpy(&p, from + 2 * k, 2);
                        if (p) to[k] = p;
                    }
                }
            }
        }
        if (resource) resource->Release(name);
    }
}

void CDocument::FillLinks(int32_t offset) {
    std::memset(links, 0, sizeof links);
    if (offset < 0) return;
    ByteView doc(document, documentLength);
    size_t at = static_cast<size_t>(offset);
    // A page that lists more than the table holds keeps its first DOC_LINKS links.
    for (int k = 0; k < DOC_LINKS; k++, at += kLinkRecord) {
        int32_t x1;
        if (!doc.I32(at, &x1) || x1 == kEndMarker || !doc.Has(at, kLinkRecord)) return;
        Link& link = links[k];
        int32_t y1 = 0, y2 = 0;
        link.x1 = x1;
        doc.I32(at + 4, &y1);
        doc.I32(at + 8, &link.x2);
        doc.I32(at + 12, &y2);
        doc.I32(at + 16, &link.page);
        link.y1 = ScreenRow(y1);
        link.y2 = ScreenRow(y2);
        ReadName(doc, at + 20, link.name);
    }
}

void CDocument::NextPage() {
    if (int64_t(currentPage) + 1 <= PageCount()) Open(documentName, currentPage + 1, 0);
}

void CDocument::PreviousPage() {
    if (int64_t(currentPage) - 1 >= 1) Open(documentName, currentPage - 1, 0);
}

void CDocument::Back() {
    char name[kNameBytes];
    int32_t page;
    if (PopHistory(name, &page)) Open(name, page, 0);
}
