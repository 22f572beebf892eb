# The module's numbered pictures, cursors and icon are PNG files in platform/resources/art/
# (drawn by tools/artwork); they are compiled into the core library as byte arrays.
file(GLOB TOLB_ARTWORK CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/resources/art/*.png)
set(TOLB_ARTWORK_SOURCE ${CMAKE_BINARY_DIR}/generated/ArtworkData.cpp)
add_custom_command(
  OUTPUT ${TOLB_ARTWORK_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DART_DIR=${PROJECT_SOURCE_DIR}/platform/resources/art
          -DOUTPUT=${TOLB_ARTWORK_SOURCE} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedArtworkFiles.cmake
  DEPENDS ${TOLB_ARTWORK} ${PROJECT_SOURCE_DIR}/cmake/EmbedArtworkFiles.cmake
  COMMENT "Embedding the module's artwork"
  VERBATIM)
target_sources(tolbrane_core_objects PRIVATE ${TOLB_ARTWORK_SOURCE})
