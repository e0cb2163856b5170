// SPDX-License-Identifier: GPL-2.0-or-later
// The reader's web host's page side (linked with --js-library): Module.onPlace, when the page
// sets it, hears that the page shown changed, once the program has given the browser its turn.
// Module.withString(text, f) calls f with the text as a C string on the stack: the page's way to
// the host's functions that take one (ccall waits for a sleeping program).
mergeInto(LibraryManager.library, {
  jq_host_moved: function() {
    if (Module['onPlace']) Promise.resolve().then(Module['onPlace']);
  },
  jq_host_moved__postset: "Module['withString'] = function(text, f) {" +
    "  var top = stackSave(), size = lengthBytesUTF8(text) + 1, at = stackAlloc(size);" +
    "  stringToUTF8(text, at, size);" +
    "  try { return f(at); } finally { stackRestore(top); }" +
    "};",
});
