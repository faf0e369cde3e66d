# The program entry, the engine start and the theme. The executable plays both
# roles: the browser, and the engine's sub-processes.
if(TARGET vx_ui)
  target_sources(vx_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/GlobalCEFApp.h
    ${CMAKE_CURRENT_LIST_DIR}/GlobalCEFApp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Theme.h
    ${CMAKE_CURRENT_LIST_DIR}/Theme.cpp
  )
  add_executable(Vornex7 ${CMAKE_CURRENT_LIST_DIR}/Vornex7.cpp)
  target_link_libraries(Vornex7 PRIVATE vx_ui)
endif()
