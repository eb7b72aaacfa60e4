# Where the page the credit line opens lies once installed, for documents.cmake, which installs
# it, and for window/contract, whose credit_page.h finds it: ORVANE_CREDIT_PAGE, its file name;
# ORVANE_DOC_DIR, the package's documentation folder on Linux; ORVANE_CREDIT_PAGE_FROM_PROGRAM,
# that folder relative to the program's.
include(GNUInstallDirs)
set(ORVANE_CREDIT_PAGE orvane.html)
set(ORVANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/orvane)
cmake_path(ABSOLUTE_PATH ORVANE_DOC_DIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
           OUTPUT_VARIABLE full_doc_dir)
cmake_path(RELATIVE_PATH full_doc_dir BASE_DIRECTORY ${CMAKE_INSTALL_FULL_BINDIR}
           OUTPUT_VARIABLE ORVANE_CREDIT_PAGE_FROM_PROGRAM)
