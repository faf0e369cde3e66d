# The user's waits on the local cloud (bench/wait_bench.sh); not a test.
# `cmake --build build --target wait_bench` builds the program and runs it.
if(TARGET Vornex7)
  add_custom_target(wait_bench
    COMMAND ${CMAKE_COMMAND} -E env VX_BUILD_DIR=${CMAKE_BINARY_DIR} VX_BENCH_BUILT=1
            bash ${CMAKE_CURRENT_LIST_DIR}/wait_bench.sh
    DEPENDS Vornex7
    USES_TERMINAL)
endif()
