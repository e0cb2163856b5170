# sw.js for the site: its template with the build's name, a hash of the files it caches, so that a
# new build is a new service worker that replaces the old one's cache.
#   cmake -DTEMPLATE=sw.js -DOUT=site/sw.js -DFILES="a;b;..." -P site_build.cmake
set(all "")
foreach(file ${FILES})
  file(SHA256 ${file} hash)
  string(APPEND all ${hash})
endforeach()
string(SHA256 build "${all}")
string(SUBSTRING ${build} 0 16 BUILD)
configure_file(${TEMPLATE} ${OUT} @ONLY)
