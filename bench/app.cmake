# Shared helpers: the CPU time a long Delay takes.
if(TARGET vx_ui)
  add_executable(delay_cpu ${CMAKE_CURRENT_LIST_DIR}/delay_cpu.cpp)
  target_link_libraries(delay_cpu PRIVATE vx_ui)
endif()

# Memory over repeated use with the accessibility bus on and off:
#   bench/a11y_soak.sh [cycles]
if(TARGET vx_ui)
  find_package(Qt6 REQUIRED COMPONENTS Network)
  add_executable(a11y_soak ${CMAKE_CURRENT_LIST_DIR}/a11y_soak.cpp)
  target_include_directories(a11y_soak PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(a11y_soak PRIVATE VX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(a11y_soak PRIVATE vx_ui Qt6::Network)
endif()
