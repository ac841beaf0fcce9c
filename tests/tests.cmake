# The tests (included by the root CMakeLists.txt): one executable per folder of *_test.cpp files,
# and the check of scripts/check_layers.
include(GoogleTest)
set(PDV_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
# One executable per test folder; a folder with its own main.cpp provides the main. The core
# tests run as one ctest entry per executable (one process holds a folder's tests, much faster
# than a process per test); the screens' tests are listed one by one. Labels: core, screens.
function(pdv_test_folder name folder label)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/${folder})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gmock)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/main.cpp)
    target_link_libraries(${name} PRIVATE GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(label STREQUAL "screens")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS screens ENVIRONMENT "${PDV_TEST_ENVIRONMENT}")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${label} ENVIRONMENT "${PDV_TEST_ENVIRONMENT}")
  endif()
endfunction()
# Every folder under tests/ that holds *_test.cpp files is one executable, named after its path
# (tests/ui/register/sale -> test_ui_register_sale); the screens' tests are those under tests/ui.
file(GLOB_RECURSE test_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
set(test_folders)
foreach(file ${test_files})
  get_filename_component(folder ${file} DIRECTORY)
  list(APPEND test_folders ${folder})
endforeach()
list(REMOVE_DUPLICATES test_folders)
list(SORT test_folders)
foreach(folder ${test_folders})
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/tests ${folder})
  string(REPLACE "/" "_" area ${relative})
  if(relative MATCHES "^ui(/|$)")
    if(TARGET pdv_ui)
      pdv_test_folder(test_${area} tests/${relative} screens pdv_ui Qt6::Test)
    endif()
  else()
    pdv_test_folder(test_${area} tests/${relative} core pdv_core)
  endif()
endforeach()


# scripts/check_layers refuses each wrong include it is shown, passes the tree as it is, and agrees
# with this build's include directories.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME check_layers
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tests/scripts/check_layers_test.py ${CMAKE_BINARY_DIR})
set_tests_properties(check_layers PROPERTIES LABELS core)
