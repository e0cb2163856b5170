// The reader's web host's page side (linked with --js-library): Module.onPlace, when the page
// sets it, hears that the page shown changed, once the program has given the browser its turn.
mergeInto(LibraryManager.library, {
  jq_host_moved: function() {
    if (Module['onPlace']) Promise.resolve().then(Module['onPlace']);
  },
});
