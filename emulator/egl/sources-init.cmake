target_sources(vorn_emulator_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Init.cpp)
