// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/check/kit_module.h"

#include <cstring>

#include "ims/ims.h"

std::string KitRefusal(const uint8_t* bytes, size_t length) {
    static const char kSignature[] = "Extended Module: ";
    const size_t signature = sizeof kSignature - 1;
    if (length < signature || std::memcmp(bytes, kSignature, signature) != 0)
        return "not an XM module: no \"Extended Module: \" header; nothing is heard";
    ImsMemFile* view = ImsMemCreate();
    ImsModule module = {nullptr, 0};
    int result = kImsErrorArgument;
    if (view && ImsMemOpen(view, bytes, length < KIT_MODULE_VIEW ? length : KIT_MODULE_VIEW))
        result = ImsLoadXm(&module, view);
    ImsFree(&module);
    ImsMemDestroy(view);
    if (result == 0) return "";
    std::string why = std::string("the sound kit's XM loader refuses it (") +
                      (result == kImsErrorNotXm ? "not an XM module" : "damaged or cut short") + "); nothing is heard";
    if (length > KIT_MODULE_VIEW)
        why += "; it is " + std::to_string(length) + " bytes and the kit reads only the first " +
               std::to_string(KIT_MODULE_VIEW);
    return why;
}
