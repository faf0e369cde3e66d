# The program entry, the engine start and the theme. The executable plays both
# roles: the browser, and the engine's sub-processes.
if(TARGET vx_ui)
  find_package(Qt6 REQUIRED COMPONENTS Network)
  target_sources(vx_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/GlobalCEFApp.h
    ${CMAKE_CURRENT_LIST_DIR}/GlobalCEFApp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunningInstance.h
    ${CMAKE_CURRENT_LIST_DIR}/RunningInstance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Theme.h
    ${CMAKE_CURRENT_LIST_DIR}/Theme.cpp
  )
  # A second start brings the window forward through the X server (xcb).
  target_link_libraries(vx_ui PUBLIC Qt6::Network xcb)
  add_executable(Vornex7 ${CMAKE_CURRENT_LIST_DIR}/Vornex7.cpp)
  target_link_libraries(Vornex7 PRIVATE vx_ui)
  # Installation: the executable, its desktop entry and icon, and the package.
  include(${CMAKE_CURRENT_LIST_DIR}/Install.cmake)
endif()
