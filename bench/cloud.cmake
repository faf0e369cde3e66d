# Cloud benchmark: one client operation per run; bench/cloud_bench.sh runs it
# side by side with curl against the local cloud and prints the table.
add_executable(cloud_bench ${CMAKE_CURRENT_SOURCE_DIR}/cloud_bench.cpp)
target_link_libraries(cloud_bench PRIVATE vx_core)
