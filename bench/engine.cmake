# Start-up figures of the program beside a minimal Qt WebEngine window:
#   python3 bench/app_startup.py <build>/bin/Vornex7 <build>/bin/app_startup_ref
# (inside an X server, e.g. scripts/with-xvfb.sh).
if(TARGET vx_ui)
  add_executable(app_startup_ref ${CMAKE_CURRENT_LIST_DIR}/app_startup_ref.cpp)
  target_link_libraries(app_startup_ref PRIVATE Qt6::WebEngineWidgets)
endif()
