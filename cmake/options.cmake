# Sanitizers apply to everything built here (our code and the tests).
if(VANTREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings for our own targets only.
function(vantrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# GCC 12 at -O2 warns inside libstdc++'s own string copies (-Wrestrict, GCC bug
# 105651) and about aggregates of strings it has just built (-Wmaybe-uninitialized):
# false positives. Switched off only for the files (paths relative to the calling
# folder) where they appear.
function(vantrel_libstdcxx_false_positives)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-Wno-restrict;-Wno-maybe-uninitialized")
  endif()
endfunction()

# A GoogleTest executable registered with CTest. Usage:
#   vantrel_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2)
function(vantrel_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  vantrel_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    VANTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VANTREL_ART_DIR="${VANTREL_ART_DIR}"
    VANTREL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  # Screenshot tests read the pictures rasterised from art/.
  add_dependencies(${T_NAME} vantrel_art)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endfunction()
