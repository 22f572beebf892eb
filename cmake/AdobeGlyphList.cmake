# The Adobe Glyph List (the public list of PostScript glyph names and their characters) is
# data, taken from Debian's python3-fonttools, which carries the list whole in its module
# fontTools/agl.py; its single-character entries ("name;XXXX" lines) become a table
# sorted by name in the core library, each with its place in the list (where several names
# give one character, the list's order decides among them).
find_file(TOLB_AGL_MODULE agl.py
  PATHS /usr/lib/python3/dist-packages/fontTools /usr/share/python3/dist-packages/fontTools
  NO_DEFAULT_PATH)
if(NOT TOLB_AGL_MODULE)
  message(FATAL_ERROR "The Adobe Glyph List was not found: install python3-fonttools (./build.sh installs it)")
endif()
set(TOLB_AGL_SOURCE ${CMAKE_BINARY_DIR}/generated/AdobeGlyphListData.cpp)
add_custom_command(
  OUTPUT ${TOLB_AGL_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DAGL_MODULE=${TOLB_AGL_MODULE} -DOUTPUT=${TOLB_AGL_SOURCE}
          -P ${PROJECT_SOURCE_DIR}/cmake/AdobeGlyphListFile.cmake
  DEPENDS ${TOLB_AGL_MODULE} ${PROJECT_SOURCE_DIR}/cmake/AdobeGlyphListFile.cmake
  COMMENT "Generating the Adobe Glyph List table"
  VERBATIM)
target_sources(tolbrane_core_objects PRIVATE ${TOLB_AGL_SOURCE})
