// SPDX-License-Identifier: GPL-2.0-or-later
// CDocument: opening a document page and replaying its text, pictures and links.
#include "viewer/document.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "format/byte_view.h"
#include "format/page_text.h"
#include "res/resource.h"

namespace {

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
    if (document) ByteView(document, documentLength).I32(DOC_PAGE_COUNT_AT, &count);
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
        ReadTextField(ByteView(document, document ? documentLength : 0), DOC_TITLE_AT, DOC_TITLE_BYTES, title, nullptr);
    }
    std::memcpy(documentName, newName, sizeof documentName);
    currentPage = page;

    DrawTitle();
    DrawPageCounter();
    Clear(pagePicture);

    // The page table has no end of its own: search it, and what follows, within the document.
    ByteView doc(document, document ? documentLength : 0);
    int32_t record = -1;
    FindPageRecord(doc, currentPage, &record);

    int32_t linksAt = -1;
    if (record >= 0) {
        int32_t text = -1;
        if (doc.I32(static_cast<size_t>(record), &text)) DrawText(text);
        DrawPictures(record, &linksAt);
    }
    FillLinks(linksAt);
}

void CDocument::DrawText(int32_t offset) {
    // Text without its end code stops at the document's end.
    WalkPageText(ByteView(document, documentLength), offset, [this](const TextCode& code, TextPen& pen) {
        if (code.kind == TEXT_FONT) currentFont = fonts[code.font - 1];
        if (code.kind == TEXT_CHARACTER) Glyph(pagePicture, currentFont, code.byte, &pen.x, pen.y);
    });
}

void CDocument::DrawPictures(int32_t record, int32_t* linksAt) {
    ByteView doc(document, documentLength);
    PictureRecord picture;
    size_t at = static_cast<size_t>(record) + 4;
    for (int k = 0; k < DOC_PICTURES && ReadPictureRecord(doc, at, &picture) == RECORD_READ;
         k++, at += DOC_PICTURE_BYTES) {
        const char* name = picture.name.name.c_str();

        int32_t length = 0;
        const uint8_t* bytes = resource ? resource->Load(name, &length) : nullptr;
        ByteView source(bytes, bytes && length > 0 ? length : 0);
        uint16_t width = 0, height = 0;
        if (pagePicture && source.U16(0, &width) && source.U16(2, &height) && width > 0) {
            // A picture shorter than its header says is drawn as far as its rows reach.
            size_t rows = (source.Size() - 4) / (2 * size_t(width));
            if (rows > height) rows = height;
            int64_t left = picture.x, top = PicturePageRow(picture.y);
            int64_t c0 = left < 0 ? -left : 0;
            int64_t c1 = left + width > PAGE_WIDTH ? PAGE_WIDTH - left : width;
            int64_t r0 = top < 0 ? -top : 0;
            int64_t r1 = top + int64_t(rows) > PAGE_HEIGHT ? PAGE_HEIGHT - top : int64_t(rows);
            uint16_t* page = PicturePixels(pagePicture);
            for (int64_t r = r0; r < r1 && c0 < c1; r++) {
                const uint8_t* from = source.Data() + 4 + (size_t(r) * width + size_t(c0)) * 2;
                uint16_t* to = page + (top + r) * PAGE_WIDTH + left + c0;
                size_t n = size_t(c1 - c0);
                if (picture.keyed == 0) {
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
    // Past the first DOC_PICTURES nothing is fetched or drawn: the list is only walked to its end,
    // where the links begin.
    RecordRead read;
    while ((read = PictureRecordAt(doc, at)) == RECORD_READ) at += DOC_PICTURE_BYTES;
    if (read == RECORD_END && at + 4 <= INT32_MAX) *linksAt = static_cast<int32_t>(at + 4);
}

void CDocument::FillLinks(int32_t offset) {
    std::memset(links, 0, sizeof links);
    if (offset < 0) return;
    ByteView doc(document, documentLength);
    size_t at = static_cast<size_t>(offset);
    LinkRecord record;
    // A page that lists more than the table holds keeps its first DOC_LINKS links.
    for (int k = 0; k < DOC_LINKS && ReadLinkRecord(doc, at, &record) == RECORD_READ; k++, at += DOC_LINK_BYTES) {
        Link& link = links[k];
        link.x1 = record.x1;
        link.y1 = LinkScreenRow(record.y1);
        link.x2 = record.x2;
        link.y2 = LinkScreenRow(record.y2);
        link.page = record.page;
        std::memcpy(link.name, record.name.name.c_str(), record.name.name.size());
    }
}

void CDocument::NextPage() {
    if (int64_t(currentPage) + 1 <= PageCount()) Open(documentName, currentPage + 1, 0);
}

void CDocument::PreviousPage() {
    if (int64_t(currentPage) - 1 >= 1) Open(documentName, currentPage - 1, 0);
}

void CDocument::Back() {
    char name[DOC_NAME_BYTES];
    int32_t page;
    if (PopHistory(name, &page)) Open(name, page, 0);
}
