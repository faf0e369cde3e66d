# Shared helpers: the CPU time a long Delay takes.
if(TARGET vx_ui)
  add_executable(delay_cpu ${CMAKE_CURRENT_LIST_DIR}/delay_cpu.cpp)
  target_link_libraries(delay_cpu PRIVATE vx_ui)
endif()
