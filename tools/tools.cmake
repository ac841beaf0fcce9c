# The screenshot tools render screens and documents to files for a look and assert nothing, so
# they stay out of ctest: one executable per folder of tools/shots, built with everything (so
# they keep compiling) and run by the target pdv_shots (PDV_SHOTS names the folder).
if(TARGET pdv_ui)
  file(GLOB shot_folders LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tools/shots/*)
  set(shot_runs)
  set(shot_tools)
  foreach(folder ${shot_folders})
    if(NOT IS_DIRECTORY ${folder})
      continue()
    endif()
    get_filename_component(area ${folder} NAME)
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    add_executable(pdv_shots_${area} ${sources} ${CMAKE_SOURCE_DIR}/tools/shots/main.cpp)
    target_include_directories(pdv_shots_${area} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(pdv_shots_${area} PRIVATE pdv_ui Qt6::Test GTest::gmock GTest::gtest)
    list(APPEND shot_tools pdv_shots_${area})
    list(APPEND shot_runs COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
         ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:pdv_shots_${area}>)
  endforeach()
  add_custom_target(pdv_shots ${shot_runs} USES_TERMINAL
    COMMENT "Screenshots into \$PDV_SHOTS (default /tmp/pdv-shots)")
  add_dependencies(pdv_shots ${shot_tools})
endif()
