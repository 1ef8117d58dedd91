# Project-wide compile settings, carried by one INTERFACE target.
add_library(trelvo_options INTERFACE)
target_compile_features(trelvo_options INTERFACE cxx_std_20)
target_compile_definitions(trelvo_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_KEYWORDS
  TRELVO_VERSION="${PROJECT_VERSION}")
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(trelvo_options INTERFACE -Wall -Wextra -Wpedantic -fcoroutines)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(trelvo_options INTERFACE -Wno-unused-command-line-argument)
  endif()
  if(TRELVO_WERROR)
    # GCC 12 reports false maybe-uninitialized warnings inside std::optional
    # of Qt types; they stay warnings.
    target_compile_options(trelvo_options INTERFACE -Werror -Wno-error=maybe-uninitialized)
  endif()
  if(TRELVO_SANITIZE)
    target_compile_options(trelvo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(trelvo_options INTERFACE -fsanitize=address,undefined)
  endif()
elseif(MSVC)
  target_compile_options(trelvo_options INTERFACE /W4 /permissive- /Zc:__cplusplus)
  if(TRELVO_WERROR)
    target_compile_options(trelvo_options INTERFACE /WX)
  endif()
endif()

# One static library per source folder, sources found by glob so that new
# files need no edit here. `deps` are the libraries it links publicly.
function(trelvo_add_folder_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${folder}/*.cpp ${folder}/*.h)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(sources)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    add_library(${name} STATIC ${all})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src/core ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC trelvo_options ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src/core ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE trelvo_options ${ARG_DEPS})
  endif()
endfunction()
