# Compiles the Win32 host files that need no Qt, and the resource script, for x86-64 Windows; the
# files that use Qt get a syntax check against this machine's Qt headers (there is no Qt for
# Windows here, and those headers are configured for Linux, hence -Wno-attributes).
# Run by ctest with -DCXX=, -DWINDRES=, -DSOURCE_DIR=, -DAPP_SOURCE_DIR=, -DQT_HEADERS= and -DOUTPUT_DIR=.
file(MAKE_DIRECTORY ${OUTPUT_DIR})
set(sources host_text.cpp window_metrics.cpp host_platform_win.cpp win32_window_win.cpp)
foreach(source ${sources})
  execute_process(
    COMMAND ${CXX} -std=c++20 -Wall -Wextra -Wpedantic -Werror -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00
      -I${SOURCE_DIR} -c ${SOURCE_DIR}/${source} -o ${OUTPUT_DIR}/${source}.obj
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${source} does not compile for Windows")
  endif()
endforeach()
foreach(source host_window_win.cpp main.cpp)
  execute_process(
    COMMAND ${CXX} -std=c++20 -Wall -Wextra -Wpedantic -Werror -Wno-attributes -DUNICODE -D_UNICODE
      -D_WIN32_WINNT=0x0A00 -I${SOURCE_DIR} -I${APP_SOURCE_DIR} -isystem ${QT_HEADERS}
      -isystem ${QT_HEADERS}/QtCore -isystem ${QT_HEADERS}/QtGui -isystem ${QT_HEADERS}/QtWidgets
      -fsyntax-only ${SOURCE_DIR}/${source}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${source} does not compile for Windows")
  endif()
endforeach()
execute_process(
  COMMAND ${WINDRES} -I${SOURCE_DIR} -i ${SOURCE_DIR}/quamira_pdv.rc -o ${OUTPUT_DIR}/quamira_pdv.res.obj
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "quamira_pdv.rc does not compile")
endif()
