# The Connect and Help pages, built into corvane_ui_pages.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRCODEGEN REQUIRED IMPORTED_TARGET qrcodegencpp)

target_sources(corvane_ui_pages PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/connect/connect_model.cpp ${CMAKE_CURRENT_LIST_DIR}/connect/connect_model.h
  ${CMAKE_CURRENT_LIST_DIR}/connect/qr_tile.cpp ${CMAKE_CURRENT_LIST_DIR}/connect/qr_tile.h)
target_include_directories(corvane_ui_pages PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}/connect ${CMAKE_CURRENT_LIST_DIR}/help ${CMAKE_CURRENT_LIST_DIR}/common
  ${CMAKE_CURRENT_LIST_DIR}/../theme)
target_link_libraries(corvane_ui_pages PUBLIC PkgConfig::QRCODEGEN)
