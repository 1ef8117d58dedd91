# Project-wide compile settings, carried by one INTERFACE target.
set(TRELVO_CHECK_INCLUDES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)
add_library(trelvo_options INTERFACE)
target_compile_features(trelvo_options INTERFACE cxx_std_20)
target_compile_definitions(trelvo_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_KEYWORDS
  TRELVO_VERSION="${PROJECT_VERSION}")
# One include root: every project header is named from src/ ("core/objects/wallet.h").
target_include_directories(trelvo_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(trelvo_options INTERFACE -Wall -Wextra -Wpedantic)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Clang has coroutines with C++20 alone.
    target_compile_options(trelvo_options INTERFACE -fcoroutines)
  else()
    target_compile_options(trelvo_options INTERFACE -Wno-unused-command-line-argument)
  endif()
  if(TRELVO_WERROR)
    target_compile_options(trelvo_options INTERFACE -Werror)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC 12 reports false maybe-uninitialized warnings inside std::optional
      # of Qt types; they stay warnings. Clang knows no such warning.
      target_compile_options(trelvo_options INTERFACE -Wno-error=maybe-uninitialized)
    endif()
  endif()
  if(TRELVO_SANITIZE)
    target_compile_options(trelvo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(trelvo_options INTERFACE -fsanitize=address,undefined)
  endif()
  if(TRELVO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "TRELVO_FUZZ needs clang (libFuzzer); use the preset fuzz")
    endif()
    # The libraries get the fuzzer's coverage hooks without its main(); the
    # fuzz programs link the fuzzer itself (fuzz/CMakeLists.txt).
    # Clang 14 cannot assemble UBSan's function check together with the
    # fuzzer's coverage in coroutines ("Cannot represent a difference across
    # sections"), so that one check stays off.
    target_compile_options(trelvo_options INTERFACE
      -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(trelvo_options INTERFACE -fsanitize=address,undefined)
  endif()
elseif(MSVC)
  target_compile_options(trelvo_options INTERFACE /W4 /permissive- /Zc:__cplusplus)
  if(TRELVO_WERROR)
    target_compile_options(trelvo_options INTERFACE /WX)
  endif()
endif()

# One static library per source folder, its sources found by glob so that new
# files need no edit here. DEPS are the libraries it links publicly.
# MAY_INCLUDE names the source folders (below src/) whose headers its files
# may include; every other project include fails the build, and so does a
# Qt Widgets header unless WIDGETS is given. That keeps the layers' direction:
# a folder cannot reach one above it, so no circle can form.
function(trelvo_add_folder_library name folder)
  cmake_parse_arguments(ARG "WIDGETS" "" "DEPS;MAY_INCLUDE;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC trelvo_options ${ARG_DEPS})
  trelvo_check_includes(${name} ${folder} "${sources}" "${ARG_MAY_INCLUDE}" ${ARG_WIDGETS})
endfunction()

# Checks the includes of `sources` (see trelvo_add_folder_library) before
# `target` compiles. Programs use it for their own folder as well.
function(trelvo_check_includes target folder sources may_include)
  set(widgets_allowed OFF)
  if(ARGN)
    set(widgets_allowed ON)
  endif()
  file(RELATIVE_PATH own ${PROJECT_SOURCE_DIR}/src ${folder})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes_checked)
  set(rules ${CMAKE_CURRENT_BINARY_DIR}/${target}.include_rules.cmake)
  file(CONFIGURE OUTPUT ${rules} CONTENT
"set(SOURCES \"${sources}\")
set(ALLOWED \"${own};${may_include}\")
set(WIDGETS_ALLOWED ${widgets_allowed})
set(WIDGETS_DIR \"${TRELVO_QT_WIDGETS_DIR}\")
")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DRULES=${rules} -DSTAMP=${stamp}
            -P ${TRELVO_CHECK_INCLUDES_SCRIPT}
    DEPENDS ${sources} ${rules} ${TRELVO_CHECK_INCLUDES_SCRIPT}
    COMMENT "Checking the includes of ${own}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
