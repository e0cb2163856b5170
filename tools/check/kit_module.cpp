// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/check/kit_module.h"

#include "app/screen.h"
#include "format/xm.h"
#include "ims/ims.h"

// Refusal is settled in two stages: the header test gives its own message, and only signed bytes
// go through the real loader. The loaded module is released again, since only the verdict is kept.
std::string KitRefusal(const uint8_t* bytes, size_t length) {
    const size_t most = MODULE_VIEW_BYTES;
    if (!XmSigned(ByteView(bytes, length)))
        return "not an XM module: no \"Extended Module: \" header; nothing is heard";
    ImsMemFile* view = ImsMemCreate();
    ImsModule module = {nullptr, 0};
    int result = IMS_ERROR_ARGUMENT;
    // The loader sees no more than the first MODULE_VIEW_BYTES, so a longer module passes if that
    // part loads.
    if (view && ImsMemOpen(view, bytes, length < most ? length : most))
        result = ImsLoadXm(&module, view);
    ImsFree(&module);
    ImsMemDestroy(view);
    if (result == 0) return "";
    std::string why = std::string("the sound kit's XM loader refuses it (") +
                      (result == IMS_ERROR_NOT_XM ? "not an XM module" : "damaged or cut short") + "); nothing is heard";
    // The length is mentioned only after a refusal, because the cut may be what caused it.
    if (length > most)
        why += "; it is " + std::to_string(length) + " bytes and the kit reads only the first " +
               std::to_string(most);
    return why;
}
