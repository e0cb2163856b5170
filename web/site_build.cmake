# Two files of the site made from their templates:
#   -DWHAT=page: index.html with @SPLASH_ICON@ the icon as a data: address, so that the page's
#                first paint shows it without a request of its own (-DICON=jqreader.svg);
#   -DWHAT=sw:   sw.js with @BUILD@ the build's name, a hash of the files it caches, so that a new
#                build is a new service worker that replaces the old one's cache (-DFILES="a;b").
#   cmake -DWHAT=... -DTEMPLATE=IN -DOUT=OUT ... -P site_build.cmake
if(WHAT STREQUAL "page")
  file(READ ${ICON} svg)
  string(REGEX REPLACE "<\\?xml[^>]*>" "" svg "${svg}")
  string(REGEX REPLACE "<!--([^-]|-[^-])*-->" "" svg "${svg}")
  string(REGEX REPLACE "[\r\n\t ]+" " " svg "${svg}")
  string(STRIP "${svg}" svg)
  foreach(pair "%;%25" "#;%23" "<;%3C" ">;%3E" "\";%22")
    list(GET pair 0 from)
    list(GET pair 1 to)
    string(REPLACE "${from}" "${to}" svg "${svg}")
  endforeach()
  set(SPLASH_ICON "data:image/svg+xml,${svg}")
  configure_file(${TEMPLATE} ${OUT} @ONLY)
elseif(WHAT STREQUAL "sw")
  set(all "")
  foreach(file ${FILES})
    file(SHA256 ${file} hash)
    string(APPEND all ${hash})
  endforeach()
  string(SHA256 build "${all}")
  string(SUBSTRING ${build} 0 16 BUILD)
  configure_file(${TEMPLATE} ${OUT} @ONLY)
else()
  message(FATAL_ERROR "site_build.cmake: WHAT is page or sw")
endif()
