// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/music.h"

#include <cstring>

#include "app/screen.h"
#include "ims/ims.h"
#include "res/resource.h"

namespace {

char currentModule[20] = {};   // the name last asked for; none yet is silence as well
ImsModule module = {nullptr, 0};

bool Silence(const char* name) {
    return name[0] == 0 || std::strcmp(name, SILENCE) == 0;
}

}  // namespace

void PlayMusic(const char* name, CResource* resource) {
    if (!Silence(currentModule)) {
        ImsStop();
        ImsFree(&module);
    }
    std::strncpy(currentModule, name, sizeof currentModule - 1);
    currentModule[sizeof currentModule - 1] = 0;
    if (std::strcmp(name, SILENCE) == 0) return;

    ImsMemFile* view = ImsMemCreate();
    int32_t length = 0;
    uint8_t* bytes = resource->Load(name, &length);
    // The view stops at the entry's end, so a damaged module cannot lead the loader past it.
    int32_t viewBytes = length < MODULE_VIEW_BYTES ? length : MODULE_VIEW_BYTES;
    if (!view || !ImsMemOpen(view, bytes, size_t(viewBytes)) || ImsLoadXm(&module, view) != 0) {
        resource->Release(name);
        ImsMemDestroy(view);
        return;
    }
    ImsMemClose(view);
    resource->Release(name);
    if (!ImsUpload(&module) || !ImsPlay(&module)) {
        ImsMemDestroy(view);
        return;
    }
    ImsSetLooping(1);
    ImsMemDestroy(view);
}
