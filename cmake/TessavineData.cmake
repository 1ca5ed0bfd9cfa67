# pages/ becomes theme.pak and profiles-data/ becomes theme.dat next to the
# executable, written by our own tools. The folders hold data only.
file(GLOB_RECURSE tessavine_page_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/pages/*)
add_custom_command(OUTPUT ${TESSAVINE_APP_DIR}/theme.pak
    COMMAND mkpak ${TESSAVINE_APP_DIR}/theme.pak ${CMAKE_SOURCE_DIR}/pages
    DEPENDS mkpak ${tessavine_page_files}
    COMMENT "Packing pages/ into theme.pak")
add_custom_target(theme_pak ALL DEPENDS ${TESSAVINE_APP_DIR}/theme.pak)

file(GLOB_RECURSE tessavine_profile_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/profiles-data/*)
add_custom_command(OUTPUT ${TESSAVINE_APP_DIR}/theme.dat
    COMMAND mkpkg ${TESSAVINE_APP_DIR}/theme.dat ${CMAKE_SOURCE_DIR}/profiles-data --title "tessavine profiles"
    DEPENDS mkpkg ${tessavine_profile_files}
    COMMENT "Packing profiles-data/ into theme.dat")
add_custom_target(theme_dat ALL DEPENDS ${TESSAVINE_APP_DIR}/theme.dat)
