# The Connect and Help pages, built into corvane_ui_pages.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRCODEGEN REQUIRED IMPORTED_TARGET qrcodegencpp)

set(_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(corvane_ui_pages PRIVATE
  ${_dir}/common/flow_layout.cpp ${_dir}/common/flow_layout.h
  ${_dir}/common/pair_panel.cpp ${_dir}/common/pair_panel.h
  ${_dir}/connect/player_row.cpp ${_dir}/connect/player_row.h
  ${_dir}/connect/link_badge.cpp ${_dir}/connect/link_badge.h
  ${_dir}/connect/connect_model.cpp ${_dir}/connect/connect_model.h
  ${_dir}/connect/connect_page.cpp ${_dir}/connect/connect_page.h
  ${_dir}/connect/check_row.cpp ${_dir}/connect/check_row.h
  ${_dir}/connect/spinner.cpp ${_dir}/connect/spinner.h
  ${_dir}/connect/address_box.cpp ${_dir}/connect/address_box.h
  ${_dir}/connect/other_addresses.cpp ${_dir}/connect/other_addresses.h
  ${_dir}/connect/player_badge.cpp ${_dir}/connect/player_badge.h
  ${_dir}/connect/divider.cpp ${_dir}/connect/divider.h
  ${_dir}/connect/section_card.cpp ${_dir}/connect/section_card.h
  ${_dir}/connect/retire_widget.cpp ${_dir}/connect/retire_widget.h
  ${_dir}/connect/qr_tile.cpp ${_dir}/connect/qr_tile.h
  ${_dir}/connect/browser_play.cpp ${_dir}/connect/browser_play.h
  ${_dir}/connect/motion_pairing.cpp ${_dir}/connect/motion_pairing.h
  ${_dir}/connect/pairing_cards.cpp ${_dir}/connect/pairing_cards.h
  ${_dir}/connect/waiting_phones.cpp ${_dir}/connect/waiting_phones.h
  ${_dir}/connect/approval_settings.cpp ${_dir}/connect/approval_settings.h
  ${_dir}/connect/desktop_settings.cpp ${_dir}/connect/desktop_settings.h
  ${_dir}/connect/pairing_renew.cpp ${_dir}/connect/pairing_renew.h
  ${_dir}/help/help_page.cpp ${_dir}/help/help_page.h)
target_include_directories(corvane_ui_pages PUBLIC
  ${_dir}/common ${_dir}/connect ${_dir}/help)
target_link_libraries(corvane_ui_pages PUBLIC corvane_ui corvane_server PkgConfig::QRCODEGEN)
