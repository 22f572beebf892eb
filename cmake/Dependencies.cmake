# Outside libraries of the core. Each subsystem that starts to use one adds it here,
# so that the link line stays in one place.
find_package(Threads REQUIRED)
target_link_libraries(tolbrane_core_objects PUBLIC Threads::Threads)

# OpenGL through EGL off-screen (Mesa; platform/gl plays WGL over it) and GLU's mipmaps.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
if(NOT TARGET OpenGL::GLU)
  message(FATAL_ERROR "GLU is missing (libglu1-mesa-dev)")
endif()
target_link_libraries(tolbrane_core_objects PUBLIC OpenGL::OpenGL OpenGL::EGL OpenGL::GLU)

# Reference libraries used only by the tests (independent computations to compare with).
add_library(tolb_test_deps INTERFACE)
find_package(PkgConfig REQUIRED)
pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
find_package(Freetype REQUIRED)
# OpenGL's own matrix functions through an off-screen EGL context (Mesa's software driver).
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(tolb_test_deps INTERFACE PkgConfig::POLYCLIPPING Freetype::Freetype OpenGL::OpenGL OpenGL::EGL)

# Face outlines unite overlapping contours (a glyph drawn from several pieces) with Clipper.
target_link_libraries(tolbrane_core_objects PUBLIC PkgConfig::POLYCLIPPING)

# The installed-font list (platform/FontCatalog) comes from fontconfig.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(tolbrane_core_objects PUBLIC PkgConfig::FONTCONFIG)

# Illustrator files inside PDF containers carry deflated streams.
find_package(ZLIB REQUIRED)
target_link_libraries(tolbrane_core_objects PUBLIC ZLIB::ZLIB)

# Image files (FreeImage) and the JPEG thumbnails (libjpeg).
find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(FREEIMAGE_LIBRARY NAMES freeimage REQUIRED)
target_include_directories(tolbrane_core_objects SYSTEM PUBLIC ${FREEIMAGE_INCLUDE_DIR})
target_link_libraries(tolbrane_core_objects PUBLIC ${FREEIMAGE_LIBRARY})
find_package(JPEG REQUIRED)
target_link_libraries(tolbrane_core_objects PUBLIC JPEG::JPEG)
# The stand-in host loads the effect module with dlopen.
target_link_libraries(tolbrane_core_objects PUBLIC ${CMAKE_DL_LIBS})

# The drawing layer (platform/gdi): text through FreeType, anti-aliased text and fills
# through cairo.
target_link_libraries(tolbrane_core_objects PUBLIC Freetype::Freetype)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
target_link_libraries(tolbrane_core_objects PUBLIC PkgConfig::CAIRO)

# Windows shown on a screen (platform/win's presentation) go through SDL2.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(tolbrane_core_objects PUBLIC PkgConfig::SDL2)
