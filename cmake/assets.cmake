# Art is authored as SVG under art/ and rasterised into the build folder:
# art/<path>.svg becomes <build>/res/<path>.png with its @2x and _iPad variants.
# The client reads its resources from <build>/res first and the source tree's res/
# after it, so the source tree is never written and several builds never share files.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(VANTREL_ART_DIR ${PROJECT_BINARY_DIR}/res)
file(GLOB_RECURSE VANTREL_ART_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/art/*.svg)
set(VANTREL_ART_OUTPUTS "")
foreach(svg ${VANTREL_ART_SOURCES})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/art ${svg})
  string(REGEX REPLACE "\\.svg$" "" rel ${rel})
  set(base ${VANTREL_ART_DIR}/${rel})
  set(outputs ${base}.png ${base}@2x.png ${base}_iPad.png ${base}_iPad@2x.png)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${PROJECT_SOURCE_DIR}/tools/rasterise_svg ${svg} ${base}
    DEPENDS ${svg} ${PROJECT_SOURCE_DIR}/tools/rasterise_svg
    COMMENT "Rasterising ${rel}.svg"
    VERBATIM)
  list(APPEND VANTREL_ART_OUTPUTS ${outputs})
endforeach()
add_custom_target(vantrel_art ALL DEPENDS ${VANTREL_ART_OUTPUTS})
