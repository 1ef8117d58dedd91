# Builds the scratch project of include_check/ with the project's own cmake
# folder and expects the clean target to build and every reach too far to
# stop the build, naming the source and the include.
#   cmake -DCMAKE_DIR=… -DWORK=… -P include_check_test.cmake
cmake_minimum_required(VERSION 3.25)
set(fixture ${CMAKE_CURRENT_LIST_DIR}/include_check)
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${fixture} -B ${WORK} -G Ninja -DTRELVO_CMAKE_DIR=${CMAKE_DIR}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the scratch project did not configure:\n${output}")
endif()

# case;expected part of the failure ("" for a build that must pass)
set(cases
  "clean|"
  "quoted_reach|quoted_reach.cpp: includes \"ui/shell/page.h\" from ui"
  "angled_reach|angled_reach.cpp: includes <controllers/voting/voting_controller.h> from controllers"
  "widget_header|widget_header.cpp: includes the widget header <QtWidgets/QLabel>")
set(wrong "")
foreach(entry ${cases})
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 case)
  list(LENGTH entry fields)
  set(expected "")
  if(fields GREATER 1)
    list(GET entry 1 expected)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target scratch_${case}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      list(APPEND wrong "${case}: should build, but:\n${output}")
    endif()
  elseif(result EQUAL 0)
    list(APPEND wrong "${case}: built, but should have stopped at the include check")
  else()
    # CMake folds long messages; compare with the blanks made single.
    string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
      list(APPEND wrong "${case}: stopped without \"${expected}\":\n${output}")
    endif()
  endif()
endforeach()
if(wrong)
  list(JOIN wrong "\n" text)
  message(FATAL_ERROR "${text}")
endif()
