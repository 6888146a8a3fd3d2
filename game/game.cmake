# The game's world on top of the world framework and the rules core.
add_library(kalto_game STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CKaltoWorld.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CKaltoWorldAssets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CKaltoWorldScreens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CKaltoWorldBoard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CKaltoWorldKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KaltoCatalog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CKaltoWorldRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CKaltoWorldReplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KaltoReplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KaltoDialogQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KaltoFocus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KaltoScreens.cpp)
target_link_libraries(kalto_game PUBLIC kalto_world)
if(TARGET kalto_rules)
  target_link_libraries(kalto_game PUBLIC kalto_rules kalto_hint)
endif()
# The version shown in the menu and the window's title: the project's one version number.
target_compile_definitions(kalto_game PUBLIC KALTO_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
                                              KALTO_VERSION_MINOR=${PROJECT_VERSION_MINOR})
