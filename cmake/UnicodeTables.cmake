# Tables made at build time from the Unicode Character Database of Debian's unicode-data by
# tolbrane-make-script-table: the letters with marks that compose into one character, for
# the core library (text typed with its marks apart is set with the precomposed letters),
# and, for tolbrane-render (tools/), the scripts the text model cannot lay out.
set(TOLB_UNICODE_DATA /usr/share/unicode)
set(TOLB_UNICODE_FILES Scripts.txt UnicodeData.txt ArabicShaping.txt IndicSyllabicCategory.txt
    CompositionExclusions.txt)
list(TRANSFORM TOLB_UNICODE_FILES PREPEND ${TOLB_UNICODE_DATA}/)
foreach(file IN LISTS TOLB_UNICODE_FILES)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "the Unicode Character Database is missing (${file}): install Debian's unicode-data")
  endif()
endforeach()
add_executable(tolbrane-make-script-table ${PROJECT_SOURCE_DIR}/tools/unicode_scripts/MakeScriptTable.cpp)
set(TOLB_COMPOSITION_TABLE ${CMAKE_BINARY_DIR}/generated/CanonicalCompositionData.cpp)
add_custom_command(OUTPUT ${TOLB_COMPOSITION_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${TOLB_RUN_GENERATOR} $<TARGET_FILE:tolbrane-make-script-table> --compositions ${TOLB_UNICODE_DATA}
          ${TOLB_COMPOSITION_TABLE}
  DEPENDS tolbrane-make-script-table ${TOLB_UNICODE_DATA}/UnicodeData.txt
          ${TOLB_UNICODE_DATA}/CompositionExclusions.txt
  COMMENT "Making the table of the letters and marks that compose"
  VERBATIM)
target_sources(tolbrane_core_objects PRIVATE ${TOLB_COMPOSITION_TABLE})
