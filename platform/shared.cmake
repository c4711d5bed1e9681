target_sources(vorn_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SharedLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shared.cpp)
