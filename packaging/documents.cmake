# The documents that ship with Orvane, all made from the one licence text in LICENSE:
#
#   - the page the credit label opens (resources/orvane.html.in), with the licence in it. The
#     windows look for it through window/contract/credit_page.h: on Linux in the package's
#     documentation folder, ../share/doc/orvane from the program's folder; on Windows beside
#     orvane.exe. The build puts a copy beside the program, so a program run from the build
#     folder finds one too.
#   - Linux: the Debian copyright file (machine-readable format), the changelog and the manual
#     page, the last two compressed as Debian wants them: gzip -9n, without a name or a time
#     stamp, so that the same sources give the same package; and the page's doc-base entry.
#   - Windows: LICENSE.txt, with CRLF line ends and a byte-order mark, as Notepad and the
#     installer's licence page read it.
#
# The page's name and folder come from credit_page.cmake. orvane_ship_documents() places and
# installs the documents beside the program target `orvane`.

include(${CMAKE_CURRENT_LIST_DIR}/credit_page.cmake)

set(ORVANE_DOCUMENTS ${CMAKE_BINARY_DIR}/documents)
file(MAKE_DIRECTORY ${ORVANE_DOCUMENTS})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../LICENSE)
file(READ ${CMAKE_CURRENT_LIST_DIR}/../LICENSE licence)

# The licence's parts: its copyright line ("2026 Orvane 开源项目组") and its terms, the paragraphs
# from "Permission is hereby granted" on.
string(REGEX MATCH "Copyright \\(c\\) (([0-9, -]+) ([^\n]*))" _ "${licence}")
set(ORVANE_COPYRIGHT "${CMAKE_MATCH_1}")
set(ORVANE_COPYRIGHT_HOLDER "${CMAKE_MATCH_3}")
string(FIND "${licence}" "Permission is hereby granted" terms_start)
if(ORVANE_COPYRIGHT STREQUAL "" OR terms_start LESS 0)
  message(FATAL_ERROR "LICENSE has no copyright line or no terms")
endif()
string(SUBSTRING "${licence}" ${terms_start} -1 licence_terms)
string(STRIP "${licence_terms}" licence_terms)

# The page, with the whole licence as text in HTML.
set(ORVANE_VERSION ${PROJECT_VERSION})
string(STRIP "${licence}" ORVANE_LICENSE_HTML)
string(REPLACE "&" "&amp;" ORVANE_LICENSE_HTML "${ORVANE_LICENSE_HTML}")
string(REPLACE "<" "&lt;" ORVANE_LICENSE_HTML "${ORVANE_LICENSE_HTML}")
string(REPLACE ">" "&gt;" ORVANE_LICENSE_HTML "${ORVANE_LICENSE_HTML}")
set(ORVANE_CREDIT_PAGE_FILE ${ORVANE_DOCUMENTS}/${ORVANE_CREDIT_PAGE})
configure_file(${CMAKE_CURRENT_LIST_DIR}/../resources/orvane.html.in ${ORVANE_CREDIT_PAGE_FILE}
               @ONLY NEWLINE_STYLE UNIX)

if(WIN32)
  string(ASCII 239 187 191 byte_order_mark)
  string(REPLACE "\n" "\r\n" crlf "${licence}")
  file(WRITE ${ORVANE_DOCUMENTS}/LICENSE.txt.new "${byte_order_mark}${crlf}")
  file(COPY_FILE ${ORVANE_DOCUMENTS}/LICENSE.txt.new ${ORVANE_DOCUMENTS}/LICENSE.txt
       ONLY_IF_DIFFERENT)
else()
  # The terms as a field of the copyright file: each line indented by one space, an empty line
  # written as " .".
  string(REPLACE "\n\n" "\n.\n" ORVANE_LICENSE_DEB "${licence_terms}")
  string(REPLACE "\n" "\n " ORVANE_LICENSE_DEB " ${ORVANE_LICENSE_DEB}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/linux/copyright.in ${ORVANE_DOCUMENTS}/copyright
                 @ONLY NEWLINE_STYLE UNIX)
  set(ORVANE_CREDIT_PAGE_INSTALLED /usr/${ORVANE_DOC_DIR}/${ORVANE_CREDIT_PAGE})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/linux/orvane.1.in ${ORVANE_DOCUMENTS}/orvane.1
                 @ONLY NEWLINE_STYLE UNIX)
  # The page registered with doc-base, so that documentation browsers list it.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/linux/orvane.doc-base.in
                 ${ORVANE_DOCUMENTS}/orvane.doc-base @ONLY NEWLINE_STYLE UNIX)
  set(compressed)
  foreach(source ${CMAKE_CURRENT_LIST_DIR}/linux/changelog ${ORVANE_DOCUMENTS}/orvane.1)
    cmake_path(GET source FILENAME name)
    add_custom_command(OUTPUT ${ORVANE_DOCUMENTS}/${name}.gz
                       COMMAND gzip -9n -c ${source} > ${ORVANE_DOCUMENTS}/${name}.gz
                       DEPENDS ${source} VERBATIM)
    list(APPEND compressed ${ORVANE_DOCUMENTS}/${name}.gz)
  endforeach()
  add_custom_target(orvane_documents ALL DEPENDS ${compressed})
endif()

# Places the page beside the program and installs the program with its documents.
function(orvane_ship_documents)
  file(GENERATE OUTPUT $<TARGET_FILE_DIR:orvane>/${ORVANE_CREDIT_PAGE}
       INPUT ${ORVANE_CREDIT_PAGE_FILE})
  if(WIN32)
    # The layout of the portable zip and of the installed folder (scripts/package.sh).
    install(TARGETS orvane RUNTIME DESTINATION .)
    install(FILES ${ORVANE_CREDIT_PAGE_FILE} ${ORVANE_DOCUMENTS}/LICENSE.txt DESTINATION .)
  else()
    install(FILES ${ORVANE_CREDIT_PAGE_FILE} ${ORVANE_DOCUMENTS}/copyright
                  ${ORVANE_DOCUMENTS}/changelog.gz
            DESTINATION ${ORVANE_DOC_DIR})
    install(FILES ${ORVANE_DOCUMENTS}/orvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${ORVANE_DOCUMENTS}/orvane.doc-base RENAME orvane.orvane
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc-base)
  endif()
endfunction()
