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

// Shows one page of a document and keeps its links. Open loads the document if the name changed,
// redraws title and counter, finds the page's record and hands it on: DrawText paints the text,
// DrawPictures paints over it and reports where the links begin, and FillLinks rebuilds the table
// from there. NextPage, PreviousPage and Back all go through Open with flag 0, so they add nothing
// to the history. LoadFonts has to run first, since it also sets the resource that documents and
// pictures come from.
void Clear(Picture* picture) {
    if (picture)
        std::memset(PicturePixels(picture), 0, PictureBytes(picture->width, picture->height) - PICTURE_HEADER_BYTES);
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
        // Read before the delete, as the link to the next entry lives in the one being freed.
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
    // Open stores the page even when the load fails, so the document pointer decides whether there
    // is a page to report.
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
    // Just enough for the longest case: two 32-bit numbers of 11 characters with their signs, the
    // slash and the NUL make 24.
    char text[24];
    std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(CurrentPage()), static_cast<int>(PageCount()));
    Clear(counterPicture);
    DrawString(counterPicture, fonts[0], text);
}

void CDocument::Open(const char* name, int32_t page, int32_t flag) {
    // Has to come first: documentName and currentPage still describe the page being left.
    if (flag == 1) PushHistory(documentName, currentPage);

    // The name may be documentName itself: take a copy before anything changes.
    char newName[sizeof documentName];
    std::snprintf(newName, sizeof newName, "%s", name ? name : "");
    // Turning a page within the same document keeps the loaded bytes and the title, and only
    // redraws.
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
    // Set before DrawPageCounter, which reads it. The page is not checked against the count: one
    // without a record leaves a blank picture and no links.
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
        if (doc.I32(static_cast<size_t>(record) + DOC_RECORD_TEXT_AT, &text)) DrawText(text);
        DrawPictures(record, &linksAt);
    }
    // Called even without a record, so that the previous page's links do not stay active.
    FillLinks(linksAt);
}

void CDocument::DrawText(int32_t offset) {
    // Text without its end code stops at the document's end.
    WalkPageText(ByteView(document, documentLength), offset, [this](const TextCode& code, TextPen& pen) {
        // Font codes count from 1: code 1 picks fonts[0]. currentFont is kept between pages, so
        // text before the first font code uses the last one set.
        if (code.kind == TEXT_FONT) currentFont = fonts[code.font - 1];
        if (code.kind == TEXT_CHARACTER) Glyph(pagePicture, currentFont, code.byte, &pen.x, pen.y);
    });
}

void CDocument::DrawPictures(int32_t record, int32_t* linksAt) {
    ByteView doc(document, documentLength);
    PictureRecord picture;
    size_t at = PagePicturesAt(record);
    for (int k = 0; k < DOC_PICTURES && ReadPictureRecord(doc, at, &picture) == RECORD_READ;
         k++, at += DOC_PICTURE_BYTES) {
        const char* name = picture.name.name.c_str();

        int32_t length = 0;
        const uint8_t* bytes = resource ? resource->Load(name, &length) : nullptr;
        // A failed load becomes an empty view, whose header cannot be read, so that picture is
        // skipped and the loop goes on.
        ByteView source(bytes, bytes && length > 0 ? length : 0);
        PictureHeader header;
        if (ReadPictureHeader(source, &header)) {
            // A picture shorter than its header says is drawn as far as its rows reach.
            PictureBlit(pagePicture, picture.x, PicturePageRow(picture.y),
                        reinterpret_cast<const uint16_t*>(source.Data() + PICTURE_HEADER_BYTES), header.width,
                        static_cast<int32_t>(PictureRowsHeld(source, header)), header.width, picture.keyed != 0);
        }
        // Comes after the blit, which reads straight from the borrowed bytes.
        if (resource) resource->Release(name);
    }
    // Past the first DOC_PICTURES nothing is fetched or drawn: the list is only walked to its end,
    // where the links begin.
    RecordRead read;
    while ((read = PictureRecordAt(doc, at)) == RECORD_READ) at += DOC_PICTURE_BYTES;
    // Only a list that ends with its marker tells where the links are; otherwise linksAt keeps the
    // caller's -1 and the page gets none.
    if (read == RECORD_END && at + DOC_END_MARKER_BYTES <= INT32_MAX)
        *linksAt = static_cast<int32_t>(at + DOC_END_MARKER_BYTES);
}

void CDocument::FillLinks(int32_t offset) {
    // Unused entries stay zero. Their bounds coincide, and since a hit must lie strictly between
    // them, no point matches.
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
        // size() leaves out the NUL; for a name shorter than the field, the zeros from the memset
        // end it.
        std::memcpy(link.name, record.name.name.c_str(), record.name.name.size());
    }
}

void CDocument::NextPage() {
    // On page 3 of 3 the test is 4 <= 3 and nothing happens. The 64-bit sum cannot overflow.
    if (int64_t(currentPage) + 1 <= PageCount()) Open(documentName, currentPage + 1, 0);
}

void CDocument::PreviousPage() {
    if (int64_t(currentPage) - 1 >= 1) Open(documentName, currentPage - 1, 0);
}

void CDocument::Back() {
    char name[DOC_NAME_BYTES];
    int32_t page;
    // PopHistory copies the name out, as the entry is already deleted when Open runs.
    if (PopHistory(name, &page)) Open(name, page, 0);
}
