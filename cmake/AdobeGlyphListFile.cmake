# Writes the Adobe Glyph List's single-character entries of AGL_MODULE as a C++ table to
# OUTPUT (see AdobeGlyphList.cmake).
file(STRINGS ${AGL_MODULE} entries REGEX "^[A-Za-z0-9]+;[0-9A-F][0-9A-F][0-9A-F][0-9A-F]$")
list(LENGTH entries count)
if(count LESS 4000)
  message(FATAL_ERROR "${AGL_MODULE} holds ${count} glyph list entries, not the whole list")
endif()
set(keyed "")
set(place 0)
foreach(entry IN LISTS entries)
  string(REPLACE ";" "!" entry "${entry}")
  list(APPEND keyed "${entry}!${place}")
  math(EXPR place "${place} + 1")
endforeach()
# Names are letters and digits only, which all sort after "!".
list(SORT keyed)
set(body "")
foreach(entry IN LISTS keyed)
  string(REPLACE "!" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 code)
  list(GET parts 2 place)
  string(APPEND body "    {\"${name}\", 0x${code}, ${place}},\n")
endforeach()
file(WRITE ${OUTPUT}.new
  "// Generated from the Adobe Glyph List of ${AGL_MODULE} by cmake/AdobeGlyphListFile.cmake.\n"
  "#include \"text/internal/AdobeGlyphList.h\"\n\n"
  "namespace text::detail {\n\n"
  "const AdobeGlyphName kAdobeGlyphList[] = {\n${body}};\n"
  "const size_t kAdobeGlyphListSize = sizeof kAdobeGlyphList / sizeof kAdobeGlyphList[0];\n\n"
  "}  // namespace text::detail\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
