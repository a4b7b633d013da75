# Art is authored as SVG under art/ and rasterised into the resource tree:
# art/<path>.svg becomes res/<path>.png with its @2x and _iPad variants.
# Output folders hold only generated pictures and are ignored by git.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
file(GLOB_RECURSE VANTREL_ART_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/art/*.svg)
set(VANTREL_ART_OUTPUTS "")
foreach(svg ${VANTREL_ART_SOURCES})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/art ${svg})
  string(REGEX REPLACE "\\.svg$" "" rel ${rel})
  set(base ${CMAKE_SOURCE_DIR}/res/${rel})
  set(outputs ${base}.png ${base}@2x.png ${base}_iPad.png ${base}_iPad@2x.png)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_SOURCE_DIR}/tools/rasterise_svg ${svg} ${base}
    DEPENDS ${svg} ${CMAKE_SOURCE_DIR}/tools/rasterise_svg
    COMMENT "Rasterising ${rel}.svg"
    VERBATIM)
  list(APPEND VANTREL_ART_OUTPUTS ${outputs})
endforeach()
add_custom_target(vantrel_art ALL DEPENDS ${VANTREL_ART_OUTPUTS})
