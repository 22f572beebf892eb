# The fonts the tests read are found through fontconfig when the build is configured, not
# at fixed paths. Each entry: the name in TestFonts.h, a fontconfig pattern and the ending
# of the file wanted (the tests need a font in one file format). The benchmarks include
# this file too and read the paths from TestFontPaths.h. A font that is not
# installed leaves its name empty, and the tests that need it skip with a message.
find_program(TOLB_FC_LIST_FOR_FONTS fc-list)
set(tolb_test_fonts
  "kDejaVuSans|DejaVu Sans:style=Book:width=100|.ttf"
  "kDejaVuSansExtraLight|DejaVu Sans:style=ExtraLight|.ttf"
  "kDejaVuSansMono|DejaVu Sans Mono:style=Book|.ttf"
  "kDejaVuSerif|DejaVu Serif:style=Book:width=100|.ttf"
  "kLiberationSans|Liberation Sans:style=Regular|.ttf"
  "kNimbusSansOtf|Nimbus Sans:style=Regular:fontformat=CFF|.otf"
  "kNimbusRomanItalicOtf|Nimbus Roman:style=Italic:fontformat=CFF|.otf"
  "kC059BoldOtf|C059:style=Bold:fontformat=CFF|.otf"
  "kUrwGothicBookOtf|URW Gothic:style=Book:fontformat=CFF|.otf"
  "kNimbusSansT1|Nimbus Sans:style=Regular:fontformat=Type 1|.t1"
  "kNimbusSansPfb|Nimbus Sans:style=Regular:fontformat=Type 1|.pfb"
  "kC059RomanPfb|C059:style=Roman:fontformat=Type 1|.pfb"
  "kZ003T1|Z003:style=Medium Italic:fontformat=Type 1|.t1"
  "kStandardSymbolsT1|Standard Symbols PS:fontformat=Type 1|.t1"
  "kWqyMicroHeiTtc|WenQuanYi Micro Hei|.ttc"
  "kFreeMonoBoldOtf|FreeMono:style=Bold|.otf"
)
set(TOLB_TEST_FONT_LINES "")
foreach(entry IN LISTS tolb_test_fonts)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 pattern)
  list(GET parts 2 ending)
  set(found "")
  if(TOLB_FC_LIST_FOR_FONTS)
    execute_process(COMMAND ${TOLB_FC_LIST_FOR_FONTS} -f "%{file}\n" "${pattern}"
      OUTPUT_VARIABLE files ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed)
      string(REPLACE "\n" ";" files "${files}")
      list(SORT files)
      foreach(file IN LISTS files)
        if(file MATCHES "\\${ending}$" AND EXISTS "${file}")
          set(found "${file}")
          break()
        endif()
      endforeach()
    endif()
  endif()
  if(NOT found)
    message(STATUS "Test font not found (its tests will skip): ${pattern} (${ending})")
  endif()
  string(APPEND TOLB_TEST_FONT_LINES "inline constexpr char ${name}[] = \"${found}\";\n")
  if(name STREQUAL "kNimbusSansT1" AND found)
    get_filename_component(TOLB_TEST_URW_TYPE1_DIR "${found}" DIRECTORY)
  endif()
endforeach()
# TeX's Type 1 editions of Latin Modern (Debian's lmodern), which fontconfig's configuration
# leaves out in favour of the OpenType edition: found where TeX keeps them.
foreach(entry IN ITEMS "kLmRoman10Pfb|lmr10.pfb" "kLmMathItalic10Pfb|lmmi10.pfb")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  find_file(TOLB_TEST_FONT_${name} ${file} PATHS /usr/share/texmf/fonts/type1/public/lm
            /usr/share/texlive/texmf-dist/fonts/type1/public/lm NO_DEFAULT_PATH)
  set(found "")
  if(TOLB_TEST_FONT_${name})
    set(found "${TOLB_TEST_FONT_${name}}")
  else()
    message(STATUS "Test font not found (its tests will skip): ${file}")
  endif()
  string(APPEND TOLB_TEST_FONT_LINES "inline constexpr char ${name}[] = \"${found}\";\n")
endforeach()
# groff's euro font (Debian's groff-base), a Type 1 font whose glyphs all carry a suffix
# ("Euro.symbol"), kept where groff keeps it, under its version's folder.
file(GLOB tolb_freeeuro /usr/share/groff/*/font/devps/freeeuro.pfa)
set(found "")
if(tolb_freeeuro)
  list(SORT tolb_freeeuro)
  list(GET tolb_freeeuro 0 found)
else()
  message(STATUS "Test font not found (its tests will skip): freeeuro.pfa")
endif()
string(APPEND TOLB_TEST_FONT_LINES "inline constexpr char kFreeEuroPfa[] = \"${found}\";\n")
string(APPEND TOLB_TEST_FONT_LINES
  "/// The folder of the URW base fonts in Type 1 form (with a closing slash), or empty.\n")
if(TOLB_TEST_URW_TYPE1_DIR)
  string(APPEND TOLB_TEST_FONT_LINES "inline constexpr char kUrwType1Dir[] = \"${TOLB_TEST_URW_TYPE1_DIR}/\";\n")
else()
  string(APPEND TOLB_TEST_FONT_LINES "inline constexpr char kUrwType1Dir[] = \"\";\n")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/TestFontPaths.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/support/TestFontPaths.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/TestFonts.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/support/TestFonts.h @ONLY)
