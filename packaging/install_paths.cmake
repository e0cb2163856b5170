# Where an install puts things, for the reader to find the installed sample issue from its own
# executable: both paths are relative to the prefix, which is the executable's folder with
# JQ_INSTALL_BINDIR taken off its end. Also in the web build, whose host main is the same.
include(GNUInstallDirs)
set(sample_issue_dir ${CMAKE_INSTALL_DATADIR}/jqreader)
add_library(install_paths INTERFACE)
target_compile_definitions(install_paths INTERFACE
  JQ_INSTALL_BINDIR="${CMAKE_INSTALL_BINDIR}"
  JQ_INSTALL_SAMPLE_ISSUE="${sample_issue_dir}/jq_ruvo.dat")
